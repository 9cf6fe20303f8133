// PlayerShipHealthManager: the player's ship's hit points in a sea battle, and the lists from which
// the enemy picks the spots it shoots at and the crew picks the spots it repairs.
#pragma once

#include "game/core/MonoSingleton.h"

namespace game {

class BaseRepairTarget;

class PlayerShipHealthManager : public MonoSingleton<PlayerShipHealthManager> {
  ENGINE_COMPONENT(PlayerShipHealthManager)

 public:
  float maxHealth = 100;
  float currentHealth = 100;
  bool invulnerable = false;
  bool dead = false;

  BaseRepairTarget* RequestIntactTargetForShooting() { return nullptr; }
  bool CanHit() const { return true; }
  BaseRepairTarget* RequestTargetForRepairing() { return nullptr; }
  void PartExposed(BaseRepairTarget& /*t*/) {}
  void TakeDamage(float /*damage*/) {}
};

}  // namespace game
