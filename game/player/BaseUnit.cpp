/*
 * Counts hits down from full health; the hit that brings it to zero or below raises the damage
 * event first, then the death event.
 */
#include "game/player/BaseUnit.h"

namespace game {

void BaseUnit::Awake() {
  currentHealth = maxHealth;
}

bool BaseUnit::TakeDamage(float damage, const engine::Vec3& origin) {
  if (isDead) return true;
  currentHealth -= damage;
  UnitDamagedEvent.Raise(*this, damage, origin);
  if (currentHealth > 0) return false;
  UnitDiedEvent.Raise(*this);
  isDead = true;
  return true;
}

void BaseUnit::ResetState() {
  isDead = false;
  currentHealth = maxHealth;
}

}  // namespace game
