// A small sea for the ship tests: the world anchor with the harbor under it, the player's ship
// with its trigger and its hulls, recording stand-ins for the ship visuals and a sea battle, and
// a clock of 1/64 s frames with one physics step each.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipBridge.h"
#include "game/ship/ShipController.h"
#include "game/ship/WorldTransform.h"
#include "tests/game/GameFixture.h"

namespace gametest {

// A hull whose sail visual records what it was asked to do.
class RecordingShip : public game::ShipController {
  ENGINE_COMPONENT(RecordingShip)

 public:
  std::vector<std::string> calls;
  engine::Ref<engine::VirtualCamera> cam;

  float AnimateSailVisibility(bool visible) override {
    calls.push_back(visible ? "sails in" : "sails out");
    return kSailFadeDuration;
  }
  void SetSailVisibility(bool visible) override { calls.push_back(visible ? "sails shown" : "sails hidden"); }
  void SetStartWithSails(bool start) override { calls.push_back(start ? "start with sails" : "start bare"); }
  float ShipFade(bool fadeIn) override {
    calls.push_back(fadeIn ? "fade in" : "fade out");
    return kShipFadeDuration;
  }
  void ShowHarborSequence() override { calls.push_back("harbor sequence"); }
  engine::VirtualCamera* PreviewCam() const override { return cam.Get(); }
};

// Stands in for a sea battle: records the player's hits and can be sunk.
class BattleStandIn : public engine::Component, public game::ShipBattleLink {
  ENGINE_COMPONENT(BattleStandIn)

 public:
  bool dead = false;
  std::vector<std::pair<float, bool>> hits;
  int side = 1;
  bool IsDead() const override { return dead; }
  void TakeDamageFromPlayer(float damage, bool skipTarget) override { hits.emplace_back(damage, skipTarget); }
  int BattleSide() const override { return side; }
};

class ShipSceneFixture : public GameFixture {
 protected:
  using State = game::PlayerShipManager::ShipMovementState;
  // 4 units a second: 1/16 of a unit per frame.
  static constexpr float kSpeed = 4.0f;
  static constexpr float kFrameStep = kSpeed / 64.0f;

  ShipSceneFixture() {
    engine.time().fixedDeltaTime = 1.0f / 64.0f;
    sea = &engine::GameObject::Create("Sea")->transform();
    anchor = &engine::GameObject::Create("WorldAnchor", sea)->transform();
    sway = &engine::GameObject::Create("Sway")->transform();
    engine::GameObject* holder = engine::GameObject::Create("World");
    holder->SetActive(false);
    world = holder->AddComponent<game::WorldTransform>();
    world->positionTarget = anchor;
    world->rotationTarget = sway;
    holder->SetActive(true);
  }

  // The ship with one hull per type, in upgrade order. Its trigger (10 × 4 × 12) still holds the
  // quay when moored, so the harbor is not met afresh as the world drifts back after leaving. Each hull moors by a point 3 units to
  // starboard (plus 0.5 per hull, so a swap has to move the world), has its boarding limit 2.5
  // units to starboard and its own preview camera.
  game::PlayerShipManager* BuildShip(const std::vector<game::ShipType>& types) {
    engine::GameObject* go = engine::GameObject::Create("PlayerShip");
    go->SetActive(false);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* trigger = go->AddComponent<engine::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {10, 4, 12};
    windlines =
        engine::GameObject::Create("Windlines", &go->transform())->AddComponent<engine::ParticleSystem>();
    ship = go->AddComponent<game::PlayerShipManager>();
    ship->travelSpeed = kSpeed;
    ship->swayAngle = 3;
    ship->swaySpeed = 2;
    ship->windlines = windlines;
    hulls.clear();
    for (size_t i = 0; i < types.size(); ++i) {
      engine::GameObject* hull = engine::GameObject::Create("Ship" + std::to_string(i), &go->transform());
      auto* s = hull->AddComponent<RecordingShip>();
      s->shipType = types[i];
      s->harborAnchorPoint = Point(hull, "HarborAnchor", {3.0f + 0.5f * static_cast<float>(i), 0, 0});
      s->boardingLimit = Point(hull, "BoardingLimit", {2.5f, 0, 0});
      s->playerSpawnPoint = Point(hull, "PlayerSpawn", {0, 1, 0});
      s->enemyShipApproachPoint = Point(hull, "ApproachPoint", {4, 0, 1});
      s->cam =
          engine::GameObject::Create("PreviewCam", &hull->transform())->AddComponent<engine::VirtualCamera>();
      s->cam->priority = 0;
      ship->ships.emplace_back(s);
      hulls.push_back(s);
    }
    go->SetActive(true);
    return ship;
  }

  // The harbor under the anchor at world-local `at`: a solid kinematic quay 8 × 2 × 4, its
  // mooring point 5 units to its west, the quay surface (off) and one bridge per listed type,
  // each of two pieces with a collider and a material overrider.
  game::HarborManager* BuildHarbor(const engine::Vec3& at, const std::vector<game::ShipType>& bridgeTypes) {
    engine::GameObject* go = engine::GameObject::Create("Harbor", anchor);
    go->SetActive(false);
    go->transform().SetLocalPosition(at);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<engine::BoxCollider>()->size = {8, 2, 4};
    harbor = go->AddComponent<game::HarborManager>();
    harbor->shipAnchorPoint = Point(go, "Mooring", {-5, 0, 0});
    quay = engine::GameObject::Create("Quay", &go->transform());
    quay->SetActive(false);
    harbor->walkingSurfaceParent = quay;
    engine::GameObject* bridgesGo = engine::GameObject::Create("Bridges", &go->transform());
    bridges = bridgesGo->AddComponent<game::HarborBridgeController>();
    bridgePieces.clear();
    for (game::ShipType type : bridgeTypes) {
      engine::GameObject* b =
          engine::GameObject::Create(std::string(engine::EnumName(type)) + "Bridge", &bridgesGo->transform());
      b->AddComponent<game::ShipBridge>()->shipType = type;
      for (int piece = 0; piece < 2; ++piece) {
        engine::GameObject* p = engine::GameObject::Create("Plank" + std::to_string(piece), &b->transform());
        p->transform().SetLocalPosition({-6, 0, static_cast<float>(piece)});
        p->AddComponent<engine::BoxCollider>()->size = {2, 0.2f, 1};
        bridgePieces.push_back({type, p->AddComponent<game::BramoMaterialOverrider>()});
      }
    }
    // Bridges are gathered when created: the pieces exist before the harbor's tree awakes.
    go->SetActive(true);
    return harbor;
  }

  // Remaining horizontal distance between the active ship's mooring point and the harbor's.
  float MooringGap() const { return glm::length(ship->GetDirectionToHarbor()); }

  // Steps frames until `done` (checked after each frame) or `limit` frames; returns the frames run.
  int StepUntil(const std::function<bool()>& done, int limit) {
    for (int i = 1; i <= limit; ++i) {
      engine.Step(kDt);
      if (done()) return i;
    }
    return -1;
  }

  // Records the ship's events by name, in the order they are raised.
  void RecordShipEvents() {
    auto record = [this](const char* name) { return [this, name] { events.push_back(name); }; };
    ship->VoyageAreaEnteredEvent.Add(record("VoyageAreaEntered"));
    ship->VoyageAreaLeftEvent.Add(record("VoyageAreaLeft"));
    ship->HarborEnteredEvent.Add(record("HarborEntered"));
    ship->HarborLeftEvent.Add(record("HarborLeft"));
    ship->PlunderEnteredEvent.Add(record("PlunderEntered"));
    ship->PlunderLeftEvent.Add(record("PlunderLeft"));
    ship->ShipBattleEnteredEvent.Add(record("ShipBattleEntered"));
    ship->ShipBattleLeftEvent.Add(record("ShipBattleLeft"));
    ship->ShipBattleWonEvent.Add(record("ShipBattleWon"));
  }

  // Steps frames until the ship has raised the named event (RecordShipEvents first); returns the
  // frames run, or -1 when it did not come within `limit`.
  int StepUntilEvent(const std::string& name, int limit) {
    return StepUntil([this, name] { return std::find(events.begin(), events.end(), name) != events.end(); },
                     limit);
  }

  // A kinematic body with a trigger box under the anchor at world-local `at`, for sea areas.
  engine::GameObject* BuildSeaArea(const std::string& name, const engine::Vec3& at) {
    engine::GameObject* go = engine::GameObject::Create(name, anchor);
    go->transform().SetLocalPosition(at);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {4, 4, 4};
    return go;
  }

  static engine::Transform* Point(engine::GameObject* parent, const std::string& name,
                                  const engine::Vec3& local) {
    engine::Transform* t = &engine::GameObject::Create(name, &parent->transform())->transform();
    t->SetLocalPosition(local);
    return t;
  }

  struct BridgePiece {
    game::ShipType type;
    game::BramoMaterialOverrider* overrider;
  };

  engine::Transform* sea = nullptr;
  engine::Transform* anchor = nullptr;
  engine::Transform* sway = nullptr;
  game::WorldTransform* world = nullptr;
  game::PlayerShipManager* ship = nullptr;
  engine::ParticleSystem* windlines = nullptr;
  std::vector<RecordingShip*> hulls;
  game::HarborManager* harbor = nullptr;
  game::HarborBridgeController* bridges = nullptr;
  engine::GameObject* quay = nullptr;
  std::vector<BridgePiece> bridgePieces;
  std::vector<std::string> events;
};

}  // namespace gametest
