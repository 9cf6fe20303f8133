/*
 * Turns a hit, whatever its damage, into a knock-out of the cannon above it; nothing here sets
 * broken, so the next hit does the same.
 */
#include "game/combat/CannonRepairTarget.h"

#include "engine/core/GameObject.h"
#include "game/combat/CannonShipPart.h"

namespace game {

void CannonRepairTarget::Awake() {
  BaseRepairTarget::Awake();
  cannon = GetComponentInParent<CannonShipPart>(true);
}

bool CannonRepairTarget::TakeDamage(float /*damage*/) {
  if (broken) return false;
  damageSoaked = 0;
  if (engine::ParticleSystem* effect = damageEffect.Get()) effect->Play();
  Break();
  return true;
}

void CannonRepairTarget::Break() {
  if (CannonShipPart* part = cannon.Get()) part->Break();
}

}  // namespace game
