// EnemyTarget: a part of the enemy ship the player's cannons can hit: a share of her hull, or one of
// her cannons, knocked out for a while by each hit.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/util/BramoMaterialOverrider.h"

namespace game {

class ShipBattleVoyage;

class EnemyTarget : public engine::Component {
  ENGINE_COMPONENT(EnemyTarget)

 public:
  // A knocked-out cannon is back this long after the hit.
  static constexpr float kCannonRepairDelay = 2.0f;
  // Below this height in the ship's lowerLimit axes a target lies on the lower deck.
  static constexpr float kLowerDeckY = -1.0f;
  // The hull's flash on a hit: flashes of this many seconds on and off.
  static constexpr int kFlashCount = 2;
  static constexpr float kFlashDelay = 0.05f;

  // The damage look; hidden when made.
  engine::Ref<engine::GameObject> mesh;
  // Looks of a target on the lower deck and on the upper deck; one of them is shown when made.
  engine::Ref<engine::GameObject> lowerMesh;
  engine::Ref<engine::GameObject> upperMesh;
  engine::Ref<engine::ParticleSystem> hitEffect;
  // The parts that flash on a hit (the hull round the target, the cannon).
  std::vector<engine::Ref<BramoMaterialOverrider>> flashParts;
  // `mesh` shows while the target is broken.
  bool showMeshOnBreak = false;
  bool isCannonTarget = false;

  // Share of the battle's hit points, set by the target list.
  float currentHealth = 0;
  bool onLeft = false;
  bool onLower = false;
  bool broken = false;
  // The battle above it, found at its first hit.
  engine::Ref<ShipBattleVoyage> voyage;
  engine::Event<> BrokenEvent;
  engine::Event<> RepairEvent;

  void Fields(engine::FieldVisitor& v) override {
    v("mesh", mesh);
    v("lowerMesh", lowerMesh);
    v("upperMesh", upperMesh);
    v("hitEffect", hitEffect);
    v("flashParts", flashParts);
    v("showMeshOnBreak", showMeshOnBreak);
    v("isCannonTarget", isCannonTarget);
  }

  void Awake() override;

  // True when the target is broken after the hit.
  bool TakeDamage(float damage);
  void Repair();
  void SetHealth(float health) { currentHealth = health; }
};

// The targets of an enemy ship that face the player in the current battle.
class EnemyTargetController : public engine::Component {
  ENGINE_COMPONENT(EnemyTargetController)

 public:
  std::vector<engine::Ref<EnemyTarget>> validTargets;

  // The hull targets together carry this much of the battle's hit points, so a few still stand
  // when she sinks.
  static constexpr float kHullShareCoeff = 1.25f;

  // The targets on the side facing the player's ship, with their shares of `voyage`'s hit points.
  void Init(ShipBattleVoyage& voyage);
  // A random valid target, or none.
  EnemyTarget* RequestTarget();
  void RemoveBrokenTarget(EnemyTarget& target);

 private:
  std::vector<EnemyTarget*> found_;
};

}  // namespace game
