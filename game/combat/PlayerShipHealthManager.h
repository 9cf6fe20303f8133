// PlayerShipHealthManager: the player's ship's hit points in a sea battle, and the lists from which
// the enemy picks the spots it shoots at and the crew picks the spots it repairs. Below zero hit
// points the ship sinks with her deck and the level is failed.
#pragma once

#include <vector>

#include "game/core/MonoSingleton.h"

namespace game {

class BaseRepairTarget;
class ShipController;

class PlayerShipHealthManager : public MonoSingleton<PlayerShipHealthManager> {
  ENGINE_COMPONENT(PlayerShipHealthManager)

 public:
  // How far a sunk ship and her deck go down (world units), and how long it takes.
  static constexpr float kSinkDepth = 20.0f;
  static constexpr float kSinkDuration = 3.0f;
  // Every hit flashes the active ship's hull this many times, this far apart (seconds).
  static constexpr int kHitPulseCount = 2;
  static constexpr float kHitPulseDelay = 0.05f;

  // Chance in [0, 1] that an enemy shot goes for a cannon when both kinds of spot can be shot.
  float cannonTargetRatio = 0.3f;
  // The active ship's hit points, full, and as they stand.
  float maxHealth = 100;
  float currentHealth = 100;
  // While set the ship cannot sink: a hit that would sink her leaves 1 hit point.
  bool invulnerable = false;
  bool dead = false;
  // Surface spots taking part in the current battle; they share the ship's hit points.
  int surfaceRepairables = 0;
  // Every registered spot of the active ship, in registration order.
  std::vector<engine::Ref<BaseRepairTarget>> allRepairTargets;
  // What the enemy may shoot in this battle: the cannons, and the intact surface spots.
  std::vector<engine::Ref<BaseRepairTarget>> cannonRepairTargets;
  std::vector<engine::Ref<BaseRepairTarget>> otherRepairTargets;
  // Damaged spots waiting for a crew member, by kind.
  std::vector<engine::Ref<BaseRepairTarget>> otherExposedRepairTargets;
  std::vector<engine::Ref<BaseRepairTarget>> cannonExposedRepairTargets;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override { v("cannonTargetRatio", cannonTargetRatio); }

  void Start() override;

  void AddTarget(BaseRepairTarget& t);
  void RemoveTarget(BaseRepairTarget& t);
  // Lowers the hit points; below zero the ship sinks (or, while invulnerable, keeps 1).
  void TakeDamage(float damage);
  // A spot for an enemy shot, or none when no spot takes part; the spot stays on its list.
  BaseRepairTarget* RequestIntactTargetForShooting();
  bool CanHit() const { return true; }
  // A waiting spot for a crew member (cannons first), taken off the waiting list; none when none waits.
  BaseRepairTarget* RequestTargetForRepairing();
  // A spot hit for the first time since its repair, or handed back unfinished by a crew member.
  void PartExposed(BaseRepairTarget& t);
  void PartBroken(BaseRepairTarget& t);
  // Gives back what the spot soaked and, when it takes part in the battle, puts it back on the enemy's list.
  void PartRepaired(BaseRepairTarget& t);

  void OnShipBattleEntered();
  void OnHarborEnter();
  void OnShipChanged(ShipController& ship);

 private:
  void FlashHull();
  void Sink();
};

}  // namespace game
