/*
 * Keeps the hit points of the player's ship and the lists of spots on her that can be fired at or
 * repaired. Entering a battle sorts the registered spots into cannons and others and splits the
 * ship's health among the others. From then on a spot moves between lists as it is broken, exposed
 * and repaired, and a repair gives health back. TakeDamage lowers the ship's total separately from
 * the spots; when it falls below zero the game is lost and the ship sinks.
 */
#include "game/combat/PlayerShipHealthManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/combat/BaseRepairTarget.h"
#include "game/combat/BattleHPBarManager.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/GameManager.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipSailVisualController.h"
#include "game/ship/ShipVisibilityManager.h"
#include "game/util/BramoMaterialOverrider.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace {

using TargetList = std::vector<engine::Ref<BaseRepairTarget>>;

bool Holds(const TargetList& list, const BaseRepairTarget& t) {
  return std::find(list.begin(), list.end(), &t) != list.end();
}

void AddOnce(TargetList& list, BaseRepairTarget& t) {
  if (!Holds(list, t)) list.emplace_back(&t);
}

void Drop(TargetList& list, const BaseRepairTarget& t) {
  // Empty handles are swept out along with the spot.
  std::erase_if(list, [&t](const engine::Ref<BaseRepairTarget>& r) { return r.Get() == &t || !r; });
}

// A list's spots that are gone (their ship's objects destroyed) leave it before a pick.
BaseRepairTarget* Pick(TargetList& list, bool take) {
  std::erase_if(list, [](const engine::Ref<BaseRepairTarget>& r) { return !r; });
  // With take the spot leaves the list, so the next caller gets a different one; without it the
  // same spot can be drawn again.
  const engine::Ref<BaseRepairTarget> picked =
      take ? BramoUtilities::PopRandom(list) : BramoUtilities::GetRandom(list);
  return picked.Get();
}

}  // namespace

void PlayerShipHealthManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "cannonTargetRatio", cannonTargetRatio, 0.0f, 1.0f);
}

void PlayerShipHealthManager::Start() {
  if (PlayerShipManager* ships = PlayerShipManager::instance.Get()) {
    ships->ShipBattleEnteredEvent.Add(this, &PlayerShipHealthManager::OnShipBattleEntered);
    ships->HarborEnteredEvent.Add(this, &PlayerShipHealthManager::OnHarborEnter);
    ships->ActiveShipChangedEvent.Add(this, &PlayerShipHealthManager::OnShipChanged);
    // Covers a ship that was already active before this component began to listen.
    if (const ShipController* active = ships->activeShip.Get()) maxHealth = active->health;
  }
  currentHealth = maxHealth;
}

void PlayerShipHealthManager::OnShipChanged(ShipController& ship) {
  // A change of ship brings full health; damage to the former one is not carried over.
  maxHealth = ship.health;
  currentHealth = maxHealth;
}

void PlayerShipHealthManager::AddTarget(BaseRepairTarget& t) {
  AddOnce(allRepairTargets, t);
}

void PlayerShipHealthManager::RemoveTarget(BaseRepairTarget& t) {
  // A spot can be on several lists at once, so all five are searched.
  for (TargetList* list : {&allRepairTargets, &cannonRepairTargets, &otherRepairTargets,
                           &otherExposedRepairTargets, &cannonExposedRepairTargets})
    Drop(*list, t);
}

void PlayerShipHealthManager::OnShipBattleEntered() {
  // Only the lists of intact spots are rebuilt here, from the full register; the exposed ones
  // carry over.
  otherRepairTargets.clear();
  cannonRepairTargets.clear();
  surfaceRepairables = 0;
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  const bool leftBattle = battle && battle->side == ShipBattleVoyage::Side::Left;
  const PlayerShipManager* ships = PlayerShipManager::instance.Get();
  const ShipController* active = ships ? ships->activeShip.Get() : nullptr;
  const bool hullOpen = active && active->IsHullAvailable();
  for (const engine::Ref<BaseRepairTarget>& ref : allRepairTargets) {
    BaseRepairTarget* t = ref.Get();
    if (!t) continue;
    // Hull spots face the enemy only on her side, and only once the way into the hull is open. A
    // spot still broken from an earlier battle has no share of this one's hit points: it sits it out.
    t->inBattle = (!t->onLower || (t->onLeft == leftBattle && hullOpen)) && !t->broken;
    if (!t->inBattle) continue;
    if (t->IsCannonTarget()) {
      cannonRepairTargets.emplace_back(t);
    } else {
      otherRepairTargets.emplace_back(t);
      ++surfaceRepairables;
    }
  }
  // The shares wait for the full count: 100 health over 4 spots gives 25 each. With no such spots
  // the loop does not run, so nothing is divided by zero. Cannons get no share here.
  for (const engine::Ref<BaseRepairTarget>& t : otherRepairTargets)
    t->SetPartHealth(maxHealth / static_cast<float>(surfaceRepairables));
}

BaseRepairTarget* PlayerShipHealthManager::RequestIntactTargetForShooting() {
  // Swept before the choice below, so a list holding nothing but empty handles doesn't count as
  // having targets.
  std::erase_if(cannonRepairTargets, [](const engine::Ref<BaseRepairTarget>& r) { return !r; });
  std::erase_if(otherRepairTargets, [](const engine::Ref<BaseRepairTarget>& r) { return !r; });
  if (cannonRepairTargets.empty() && otherRepairTargets.empty()) return nullptr;
  bool cannons = !cannonRepairTargets.empty();
  // The ratio matters only when both kinds are left: at 0.3, a draw of 0.2 picks a cannon and 0.6
  // another spot. If one list is empty, the other is used whatever the ratio.
  if (cannons && !otherRepairTargets.empty()) cannons = engine::Random::value() < cannonTargetRatio;
  // The spot stays listed, so several cannons may aim at it until PartBroken takes it off.
  return Pick(cannons ? cannonRepairTargets : otherRepairTargets, false);
}

BaseRepairTarget* PlayerShipHealthManager::RequestTargetForRepairing() {
  // Exposed cannons come first; other spots are handed out only when no cannon waits. Either way
  // the spot is taken off its list, so two callers don't get the same repair.
  if (BaseRepairTarget* cannon = Pick(cannonExposedRepairTargets, true)) return cannon;
  return Pick(otherExposedRepairTargets, true);
}

void PlayerShipHealthManager::PartExposed(BaseRepairTarget& t) {
  // Repeated reports of the same spot leave a single entry.
  AddOnce(t.IsCannonTarget() ? cannonExposedRepairTargets : otherExposedRepairTargets, t);
}

void PlayerShipHealthManager::PartBroken(BaseRepairTarget& t) {
  Drop(t.IsCannonTarget() ? cannonRepairTargets : otherRepairTargets, t);
}

void PlayerShipHealthManager::PartRepaired(BaseRepairTarget& t) {
  // The repair returns what the spot had soaked up, but not beyond the maximum: 90 + 25 of 100
  // gives 100.
  currentHealth = std::min(currentHealth + t.damageSoaked, maxHealth);
  // A spot that sat this battle out stays off the target lists until the next one sorts it in.
  if (t.inBattle) AddOnce(t.IsCannonTarget() ? cannonRepairTargets : otherRepairTargets, t);
}

void PlayerShipHealthManager::OnHarborEnter() {
  // A repair may take a spot off no list, so the walk goes over a copy of handles.
  const TargetList targets = allRepairTargets;
  // Spots that are not exposed are passed over, broken or not.
  for (const engine::Ref<BaseRepairTarget>& ref : targets)
    if (BaseRepairTarget* t = ref.Get(); t && t->exposed) t->RepairPart();
}

void PlayerShipHealthManager::TakeDamage(float damage) {
  if (dead) return;
  FlashHull();
  currentHealth -= damage;
  // Exactly 0 still floats; only a total below zero goes on.
  if (currentHealth >= 0) return;
  if (invulnerable) {
    // An invulnerable ship still flashes and loses health but is set back to 1: 3 left and 5 dealt
    // gives -2, then 1.
    currentHealth = 1;
    return;
  }
  // Set before the game ends, so later hits return at the top and neither end it nor sink her
  // twice.
  dead = true;
  if (GameManager* game = GameManager::instance.Get()) game->EndGame(false);
  Sink();
}

void PlayerShipHealthManager::FlashHull() {
  const PlayerShipManager* ships = PlayerShipManager::instance.Get();
  const ShipController* active = ships ? ships->activeShip.Get() : nullptr;
  const ShipSailVisualController* looks = active ? active->sailVisual.Get() : nullptr;
  if (!looks) return;
  // Only the active ship's hull parts flash, and a ship without a sail visual shows nothing.
  for (const engine::Ref<BramoMaterialOverrider>& part : looks->hullOverriders)
    if (BramoMaterialOverrider* o = part.Get()) o->TriggerPulse(kHitPulseCount, kHitPulseDelay);
}

void PlayerShipHealthManager::Sink() {
  // The ship goes down with her deck: the walkable areas ride along, so the captain sinks with her.
  engine::Transform* shipObject = nullptr;
  if (PlayerShipManager* ships = PlayerShipManager::instance.Get()) shipObject = &ships->transform();
  // Without a ship manager this component's own transform goes down instead.
  engine::Transform& sinking = shipObject ? *shipObject : transform();
  // The move is relative, so she goes down by kSinkDepth from wherever she floats.
  engine::tween::MoveY(sinking, -kSinkDepth, kSinkDuration).SetRelative();
  // If the areas share the sinking transform, a second relative move would act on it as well, so
  // they are skipped.
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get();
      areas && &areas->transform() != &sinking)
    engine::tween::MoveY(areas->transform(), -kSinkDepth, kSinkDuration).SetRelative();
  if (ShipVisibilityManager* visibility = ShipVisibilityManager::instance.Get()) visibility->block = true;
  if (BattleHPBarManager* bars = BattleHPBarManager::instance.Get()) bars->Hide();
}

}  // namespace game
