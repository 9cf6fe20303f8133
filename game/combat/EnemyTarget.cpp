/*
 * Takes hits on the parts of an enemy ship and hands out the parts that can still be aimed at.
 * Each target works out its side and deck in Awake, which Init of the target list needs in order
 * to pick those facing the player and share out the hit points. A hit lowers the target's own
 * share and the battle's hit points together; a target that breaks leaves the list.
 */
#include "game/combat/EnemyTarget.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/util/BramoUtilities.h"

namespace game {

void EnemyTarget::Awake() {
  // Side and deck in the axes of the ship's lowerLimit, from the ship's own origin.
  const EnemyShipController* ship = GetComponentInParent<EnemyShipController>(true);
  const engine::Transform* limit = ship ? ship->lowerLimit.Get() : nullptr;
  const engine::Vec3 origin = ship ? ship->transform().position() : engine::Vec3(0);
  const engine::Vec3 offset = transform().position() - origin;
  // Only the direction of lowerLimit counts, not its position: the offset is measured from the
  // ship's origin.
  const engine::Vec3 v = limit ? limit->InverseTransformDirection(offset) : offset;
  onLeft = v.x < 0;
  onLower = v.y < kLowerDeckY;
  if (engine::GameObject* m = lowerMesh.Get()) m->SetActive(onLower);
  if (engine::GameObject* m = upperMesh.Get()) m->SetActive(!onLower);
  if (engine::GameObject* m = mesh.Get()) m->SetActive(false);
}

bool EnemyTarget::TakeDamage(float damage) {
  // A broken target soaks up further hits without costing the battle any hit points.
  if (broken) return true;
  if (!voyage) voyage = GetComponentInParent<ShipBattleVoyage>(true);
  // Once the player's ship has sunk, balls still in the air change nothing on her.
  if (const ShipBattleVoyage* battle = voyage.Get(); battle && battle->failed()) return broken;
  currentHealth -= damage;
  if (engine::GameObject* m = mesh.Get(); m && showMeshOnBreak && !m->activeSelf()) m->SetActive(true);
  // The test is strict: a cannon, given 0, breaks at any positive damage, while a hull part
  // brought to exactly 0 still stands.
  if (currentHealth < 0) {
    // Set before the event, so listeners already find the target broken.
    broken = true;
    BrokenEvent.Raise();
    if (ShipBattleVoyage* battle = voyage.Get())
      if (EnemyTargetController* list = battle->enemyTargetController.Get()) list->RemoveBrokenTarget(*this);
  }
  // The battle gets the whole damage, even beyond the target's share: 15 dealt to a part with 10
  // left still counts as 15.
  if (ShipBattleVoyage* battle = voyage.Get()) battle->TakeDamage(damage);
  if (engine::ParticleSystem* fx = hitEffect.Get()) fx->Play(true);
  for (const engine::Ref<BramoMaterialOverrider>& part : flashParts)
    if (BramoMaterialOverrider* o = part.Get()) o->TriggerPulse(kFlashCount, kFlashDelay);
  if (isCannonTarget) Invoke("Repair", kCannonRepairDelay, [this] { Repair(); });
  return broken;
}

void EnemyTarget::Repair() {
  if (!broken) return;
  broken = false;
  if (engine::GameObject* m = mesh.Get(); m && showMeshOnBreak) m->SetActive(false);
  RepairEvent.Raise();
}

void EnemyTargetController::Init(ShipBattleVoyage& voyage) {
  validTargets.clear();
  found_.clear();
  gameObject().GetComponentsInChildren(found_, false);
  const bool right = voyage.side == ShipBattleVoyage::Side::Right;
  int hulls = 0;
  for (EnemyTarget* t : found_) {
    // A Right battle takes the targets on the left, a Left battle the others.
    if (!t->isActiveAndEnabled() || t->onLeft != right) continue;
    validTargets.emplace_back(t);
    if (!t->isCannonTarget) ++hulls;
  }
  // With 100 hit points and 5 hull parts each gets 100 / 5 * 1.25 = 25, so 125 in total. Cannons
  // are not counted.
  const float share = hulls > 0 ? voyage.health / static_cast<float>(hulls) * kHullShareCoeff : 0.0f;
  for (const engine::Ref<EnemyTarget>& ref : validTargets)
    if (EnemyTarget* t = ref.Get()) t->SetHealth(t->isCannonTarget ? 0.0f : share);
  found_.clear();
}

EnemyTarget* EnemyTargetController::RequestTarget() {
  // Handles of destroyed targets go first, so that the draw cannot land on one.
  std::erase_if(validTargets, [](const engine::Ref<EnemyTarget>& t) { return !t; });
  if (validTargets.empty()) return nullptr;
  return BramoUtilities::GetRandom(validTargets).Get();
}

void EnemyTargetController::RemoveBrokenTarget(EnemyTarget& target) {
  auto it = std::find(validTargets.begin(), validTargets.end(), &target);
  if (it != validTargets.end()) validTargets.erase(it);
}

}  // namespace game
