/*
 * Tracks one spot from whole to exposed to broken and back, and reports each change to the ship's
 * health manager. Start enrols the spot there; it leaves when destroyed or when another ship
 * becomes the active one. Subclasses supply only the looks.
 */
#include "game/combat/BaseRepairTarget.h"

#include "engine/core/GameObject.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"

namespace game {

void BaseRepairTarget::Awake() {
  const engine::Vec3 at = transform().position();
  onLeft = at.x < 0;
  ship = GetComponentInParent<ShipController>(true);
  const ShipController* carrier = ship.Get();
  const engine::Transform* limit = carrier ? carrier->upperVisbilityLimit.Get() : nullptr;
  // Without a carrying ship or a limit on it, the spot counts as not in the hull.
  onLower = limit && at.y < limit->position().y;
}

void BaseRepairTarget::Start() {
  if (PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get()) health->AddTarget(*this);
  if (PlayerShipManager* ships = PlayerShipManager::instance.Get())
    ships->ActiveShipChangedEvent.Add(this, &BaseRepairTarget::OnActiveShipChanged);
}

void BaseRepairTarget::OnDestroy() {
  if (PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get()) health->RemoveTarget(*this);
}

void BaseRepairTarget::OnActiveShipChanged(ShipController& active) {
  if (&active == ship.Get()) return;
  if (PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get()) health->RemoveTarget(*this);
}

bool BaseRepairTarget::TakeDamage(float damage) {
  // A broken spot soaks nothing more, so further hits here cost the ship no health.
  if (broken) return true;
  if (engine::ParticleSystem* effect = damageEffect.Get()) effect->Play();
  damageSoaked += damage;
  PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
  if (health) health->TakeDamage(damage);
  if (!exposed) {
    exposed = true;
    Expose();
    if (health) health->PartExposed(*this);
  }
  // Reaching the share exactly does not break it: with maxHealth 50, two hits of 25 leave it
  // exposed, and the next one breaks it.
  if (damageSoaked <= maxHealth) return false;
  broken = true;
  Break();
  if (health) health->PartBroken(*this);
  return true;
}

void BaseRepairTarget::RepairPart() {
  if (!exposed) return;
  // Told before the reset, while damageSoaked still holds the amount to give back.
  if (PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get()) health->PartRepaired(*this);
  damageSoaked = 0;
  exposed = false;
  broken = false;
  Repair();
}

}  // namespace game
