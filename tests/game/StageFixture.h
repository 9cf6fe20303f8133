// A test fixture that plays the shipped first stage: the game installed as it ships, a first
// touch, and the steps a player takes (the sail button, walking the captain somewhere, a prompt).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/nav/NavMesh.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/GameSetup.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/player/PlayerController.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"

namespace gametest {

class StageFixture : public GameFixture {
 protected:
  using State = game::PlayerShipManager::ShipMovementState;
  using Kind = game::InteractionCanvasManager::InteractionType;

  // The game up to the first touch, which starts the session; stored progress set before this is
  // what the launch finds.
  void Launch() {
    engine::Screen::SetSize(540, 960);
    ASSERT_TRUE(game::InstallGame(engine, engine::AppOptions{}));
    engine.RunFor(5.5, kDt);
    ASSERT_TRUE(game::PlayerShipManager::instance);
    finger.Tap({270, 900});
  }
  engine::ui::EventSystem& events() { return engine.Module<engine::ui::EventSystem>(); }
  // Taps what the screen shows at the centre of `element`, failing the test when a player could not.
  void Tap(const engine::GameObject& element) { ASSERT_TRUE(finger.TapElement(element)); }
  void TapSail() { Tap(Object("Canvas/SailButton")); }
  // An object of the stage by its path from a root, "Canvas/SailButton".
  engine::GameObject& Object(std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view root = path.substr(0, slash);
    for (engine::GameObject* go : engine.ActiveScene().GetRootGameObjects()) {
      if (go->name != root) continue;
      if (slash == std::string_view::npos) return *go;
      if (engine::Transform* t = go->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    ADD_FAILURE() << "no object at " << path;
    static engine::GameObject* none = engine::GameObject::Create("Missing");
    return *none;
  }
  // Taps the button of a prompt where it floats on screen.
  void TapPrompt(Kind kind) { Tap(Prompt(kind).button->gameObject()); }
  static State state() { return game::PlayerShipManager::instance->movementState; }
  bool StepUntil(State wanted, double seconds) {
    for (double t = 0; t < seconds && state() != wanted; t += kDt) engine.Step(kDt);
    return state() == wanted;
  }
  bool StepUntilMoored() {
    bool moored = false;
    auto listener = game::PlayerShipManager::instance->HarborEnteredEvent.Add([&] { moored = true; });
    for (double t = 0; t < 60 && !moored; t += kDt) engine.Step(kDt);
    game::PlayerShipManager::instance->HarborEnteredEvent.Remove(listener);
    return moored;
  }
  // Sails out from the mooring to the first island and waits for the ship to have stopped there.
  void SailToFirstIsland() {
    ASSERT_TRUE(StepUntilMoored());
    TapSail();
    ASSERT_TRUE(StepUntil(State::Plundering, 120));
    bool started = false;
    auto listener = game::PlayerShipManager::instance->PlunderEnteredEvent.Add([&] { started = true; });
    for (double t = 0; t < 3 && !started; t += kDt) engine.Step(kDt);
    game::PlayerShipManager::instance->PlunderEnteredEvent.Remove(listener);
    ASSERT_TRUE(started);
    engine.Step(kDt);
  }
  // From the rail on the island's side into the water beside the hull.
  void DiveIn() {
    const game::PlunderVoyage* island = game::PlayerShipManager::instance->activePlunder.Get();
    ASSERT_NE(island, nullptr);
    PlaceCaptain(Ship().Find(island->hasIslandOnLeft ? "DivePort" : "DiveStarboard")->position());
    engine.RunFor(0.5, kDt);
    ASSERT_TRUE(Prompt(Kind::Dive).isShown);
    TapPrompt(Kind::Dive);
    engine.RunFor(1.5, kDt);
    ASSERT_TRUE(game::PlayerController::instance->onPlunder);
  }
  // A free spot of the touch surface, where a press starts the joystick rather than a button.
  engine::Vec2 JoystickSpot() {
    const engine::GameObject& surface = Object("TouchCanvas/TouchToStart");
    for (engine::Vec2 at : {engine::Vec2{270, 260}, engine::Vec2{130, 260}, engine::Vec2{410, 260},
                            engine::Vec2{270, 420}, engine::Vec2{130, 560}, engine::Vec2{410, 560}}) {
      const engine::ui::Graphic* top = events().Raycast(at);
      if (top && &top->gameObject() == &surface) return at;
    }
    ADD_FAILURE() << "every joystick spot is covered by a button";
    return {270, 260};
  }
  // Walks (or swims) the captain to `target` as a player does: a finger held on the touch surface and
  // pushed toward where the target lies on screen, easing off near it. False when he is not within
  // `within` of it (horizontally) after `seconds`.
  bool WalkTo(engine::Vec3 target, float within = 0.35f, double seconds = 20) {
    return WalkToward(target, within, seconds, [] { return false; });
  }
  // The same walk, ended early once `arrived` holds (a prompt has come up, say).
  template <class Arrived>
  bool WalkToward(engine::Vec3 target, float within, double seconds, Arrived arrived) {
    const engine::Transform& captain = game::PlayerController::instance->transform();
    auto gap = [&] {
      engine::Vec3 d = target - captain.position();
      d.y = 0;
      return d;
    };
    if (glm::length(gap()) <= within || arrived()) return true;
    const engine::Vec2 press = JoystickSpot();
    const float reach = 0.25f * static_cast<float>(engine::Screen::width());
    finger.Down(press);
    bool there = false;
    for (double t = 0; t < seconds && !there; t += kDt) {
      const engine::Vec3 d = gap();
      const float distance = glm::length(d);
      if (distance <= within || arrived()) {
        there = true;
        break;
      }
      // A player steers round what stands in the way: head for the next corner of the walkable path.
      engine::Vec3 aim = d;
      engine::NavMeshPath path;
      if (engine::NavMesh::CalculatePath(captain.position(), target, path) && path.corners.size() > 1) {
        for (const engine::Vec3& corner : path.corners) {
          engine::Vec3 c = corner - captain.position();
          c.y = 0;
          if (glm::length(c) > 0.3f) {
            aim = c;
            break;
          }
        }
      }
      const engine::Camera* cam = engine::Camera::main();
      engine::Vec3 forward = cam->transform().forward(), right = cam->transform().right();
      forward.y = right.y = 0;
      const engine::Vec2 onScreen{glm::dot(aim, glm::normalize(right)), glm::dot(aim, glm::normalize(forward))};
      const float push = std::clamp(distance / 1.5f, 0.35f, 1.0f);
      finger.Move(press + glm::normalize(onScreen) * reach * push);
    }
    finger.Up(press);
    engine.RunFor(0.25, kDt);  // he comes to rest
    return there || glm::length(gap()) <= within || arrived();
  }
  static const engine::Transform& Ship() { return game::PlayerShipManager::instance->activeShip->transform(); }
  // Puts the captain at `at` on the walkable areas, as if he had walked there.
  static void PlaceCaptain(engine::Vec3 at) {
    game::PlayerController& captain = *game::PlayerController::instance;
    captain.agent->Warp(at);
    captain.transform().SetPosition(at);
  }
  static game::InteractionCanvasController& Prompt(Kind kind) {
    return *game::InteractionCanvasManager::instance->GetInteraction(kind);
  }

  testtouch::Finger finger{engine, kDt};
};

}  // namespace gametest
