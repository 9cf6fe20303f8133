/*
 * A battle is set up when the player's ship touches the volume, and engaged_ keeps further
 * contacts from setting it up again until the object is disabled. SetUp resets the hit points,
 * creates the enemy from a template and starts listening for a lost level. Player hits go to an
 * enemy target or straight to the hit points. Sinking the enemy swaps the fail listener for one on
 * leaving the battle, which removes the wreck after a delay; a lost level only stops the fight.
 */
#include "game/combat/ShipBattleVoyage.h"

#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "game/combat/BattleHPBarManager.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/EnemyTarget.h"
#include "game/core/GameManager.h"
#include "game/core/Logger.h"
#include "game/screens/VictoryCanvasManager.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/ui/VoyageBarManager.h"

namespace game {

using State = PlayerShipManager::ShipMovementState;

void ShipBattleVoyage::Fields(engine::FieldVisitor& v) {
  v("health", health);
  v("treasure", treasure);
  v("side", side);
  v("shipType", shipType);
  v("enemyShipPrefabs", enemyShipPrefabs);
  v("enemyShipSpawnPoint", enemyShipSpawnPoint);
}

void ShipBattleVoyage::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // Written as a negated comparison so that NaN is reported too.
  if (!(health > 0)) problems.push_back({"health", "must be above 0, got " + std::to_string(health)});
  if (treasure < 0) problems.push_back({"treasure", "must not be negative, got " + std::to_string(treasure)});
}

void ShipBattleVoyage::Awake() {
  // The authored hit points; each entry starts from them, however the last fight wore them down.
  authoredHealth_ = health;
}

void ShipBattleVoyage::Start() {
  if (engine::Transform* spawn = enemyShipSpawnPoint.Get()) {
    engine::Vec3 p = kSpawnLocalPosition;
    // Left gives (-140, 0, -100); the distance astern is the same on both sides.
    if (side == Side::Left) p.x = -p.x;
    spawn->SetLocalPosition(p);
  }
}

void ShipBattleVoyage::OnDisable() {
  // Taken off the course (the voyage moved on, or the ship is home): the next time it is brought
  // back is a new entry, with no enemy left over from this one.
  engaged_ = false;
  // A pending DelayedCleaner must not survive into the next entry, where it would destroy the new
  // enemy.
  CancelInvoke();
  StopListening();
  ClearEnemyShip();
}

void ShipBattleVoyage::OnDestroy() {
  StopListening();
}

void ShipBattleVoyage::OnTriggerEnter(engine::Collider& other) {
  if (engaged_ || !PlayerShipManager::IsPlayerShip(other)) return;
  // The ship's own contact with the volume stops it here, before or after this one.
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  // Both orders of contact are covered: the ship is still voyaging if this volume hears first, or
  // is already in this very battle if the ship did. A ship in any other state, or in another
  // battle, does not set this one up.
  const bool stopsHere = ship->movementState == State::Voyaging ||
                         (ship->movementState == State::ShipBattle && ship->activeShipBattle.Get() == this);
  if (!stopsHere) return;
  SetUp();
}

void ShipBattleVoyage::SetUp() {
  engaged_ = true;
  failed_ = false;
  PlayerShipManager* ship = PlayerShipManager::instance.Get();
  if (VoyageManager::IsVoyagesRandom()) {
    const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
    // The type is only ever raised to the player's, never lowered, and the raised value stays in
    // shipType for later entries.
    if (active && static_cast<int>(active->shipType) > static_cast<int>(shipType))
      shipType = active->shipType;
    // The upper bound is exclusive, so the treasure is 1000 to 1499 and replaces the authored
    // amount.
    treasure = engine::Random::Range(kRandomTreasureMin, kRandomTreasureMax);
  }
  health = authoredHealth_;
  dead = false;

  // Any enemy still referenced goes first, since activeEnemyShip is about to be overwritten and
  // nothing else here would destroy the old one.
  ClearEnemyShip();
  if (EnemyShipController* prefab = TemplateFor(shipType)) {
    engine::GameObject* copy = engine::Instantiate(prefab->gameObject(), &transform());
    EnemyShipController* enemy = copy->GetComponent<EnemyShipController>();
    activeEnemyShip = enemy;
    enemyTargetController = copy->GetComponent<EnemyTargetController>();
    const engine::Transform* spawn = enemyShipSpawnPoint.Get();
    shipStartLocalPos = spawn ? WorldTransformExtensions::GetWorldLocalPosition(*spawn)
                              : WorldTransformExtensions::GetWorldLocalPosition(transform());
    // The copy is placed before it is activated, and only then are its targets and course set up.
    WorldTransformExtensions::SetWorldLocalPosition(copy->transform(), shipStartLocalPos);
    copy->SetActive(true);
    if (EnemyTargetController* targets = enemyTargetController.Get()) targets->Init(*this);
    if (enemy) enemy->PositionShip(*this);
  }

  // Raised after the enemy references are filled in, so listeners can read them; they stay null
  // when there was no template.
  PlayerEnteredEvent.Raise();
  if (BattleHPBarManager* bars = BattleHPBarManager::instance.Get()) bars->Show(*this);
  if (VoyageBarManager* bar = VoyageBarManager::instance.Get()) bar->Hide();
  // The flag keeps one subscription per battle, and StopListening relies on it to know what to
  // remove.
  if (GameManager* game = GameManager::instance.Get(); game && !listeningFail_) {
    game->LevelFailedEvent.Add(this, &ShipBattleVoyage::OnPlayerFail);
    listeningFail_ = true;
  }
}

// An exact match returns at once; otherwise the smallest gap between enum values decides. With
// templates of values 1 and 3 and a wanted 2, the gaps are -1 and +1, and the tie goes to 3. Empty
// references are skipped, and the warning is logged only once per object.
EnemyShipController* ShipBattleVoyage::TemplateFor(ShipType type) {
  EnemyShipController* nearest = nullptr;
  int nearestGap = 0;
  for (const engine::Ref<EnemyShipController>& ref : enemyShipPrefabs) {
    EnemyShipController* prefab = ref.Get();
    if (!prefab) continue;
    if (prefab->shipType == type) return prefab;
    const int gap = static_cast<int>(prefab->shipType) - static_cast<int>(type);
    // On a tie the larger ship, so a battle never meets a smaller enemy than it asked for when it can.
    if (!nearest || std::abs(gap) < std::abs(nearestGap) ||
        (std::abs(gap) == std::abs(nearestGap) && gap > 0)) {
      nearest = prefab;
      nearestGap = gap;
    }
  }
  if (!missingTemplateSaid_) {
    missingTemplateSaid_ = true;
    const std::string wanted = engine::EnumName(type);
    if (nearest)
      Logger::Log("ShipBattleVoyage " + name() + ": no enemy ship template of type " + wanted +
                      "; using the " + engine::EnumName(nearest->shipType) + " instead",
                  Logger::LogLevel::Warning, this);
    else
      Logger::Log("ShipBattleVoyage " + name() + ": no enemy ship templates; the battle has no enemy ship",
                  Logger::LogLevel::Warning, this);
  }
  return nearest;
}

void ShipBattleVoyage::TakeDamageFromPlayer(float damage, bool skipTarget) {
  // Checked here as well as in TakeDamage, because a hit that lands on a target never reaches that
  // check.
  if (failed_) return;
  if (!skipTarget)
    if (EnemyTargetController* targets = enemyTargetController.Get())
      if (EnemyTarget* target = targets->RequestTarget()) {
        target->TakeDamage(damage);
        return;
      }
  TakeDamage(damage);
}

void ShipBattleVoyage::TakeDamage(float damage) {
  // A sunk enemy is sunk; a lost level is lost, whatever the last balls in the air do.
  if (dead || failed_) return;
  health -= damage;
  // Exactly zero still floats: 30 hit points less 30 leaves her alive, and the next hit with
  // positive damage sinks her.
  dead = health < 0;
  if (EnemyShipController* enemy = activeEnemyShip.Get()) enemy->ShowHit();
  if (!dead) return;

  if (BattleHPBarManager* bars = BattleHPBarManager::instance.Get()) bars->Hide();
  if (VoyageBarManager* bar = VoyageBarManager::instance.Get()) bar->Show();
  if (EnemyShipController* enemy = activeEnemyShip.Get()) {
    enemy->StopShooting();
    enemy->Sink(kSinkDepth, kSinkDuration);
  }
  // A won battle stops listening for failure, so a level lost afterwards no longer marks it as
  // failed.
  if (GameManager* game = GameManager::instance.Get(); game && listeningFail_)
    game->LevelFailedEvent.Remove(this, &ShipBattleVoyage::OnPlayerFail);
  listeningFail_ = false;
  PlayerShipManager* ship = PlayerShipManager::instance.Get();
  // Subscribed before ShipBattleFinished is called, so that leaving the battle is caught even if
  // it follows directly from that call.
  if (ship && !listeningLeft_) {
    ship->ShipBattleLeftEvent.Add(this, &ShipBattleVoyage::OnShipBattleLeft);
    listeningLeft_ = true;
  }
  if (ship) ship->ShipBattleFinished();
  if (VictoryCanvasManager* victory = VictoryCanvasManager::instance.Get()) victory->Show(treasure);
}

// The enemy is left in place and merely stops shooting; failed_ then blocks further player damage
// until the next SetUp.
void ShipBattleVoyage::OnPlayerFail() {
  failed_ = true;
  StopListening();
  if (BattleHPBarManager* bars = BattleHPBarManager::instance.Get()) bars->Hide();
  if (EnemyShipController* enemy = activeEnemyShip.Get()) enemy->StopShooting();
}

// Listens for one departure only; the next victory subscribes afresh.
void ShipBattleVoyage::OnShipBattleLeft() {
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
    ship->ShipBattleLeftEvent.Remove(this, &ShipBattleVoyage::OnShipBattleLeft);
  listeningLeft_ = false;
  Invoke("DelayedCleaner", kCleanDelay, [this] { DelayedCleaner(); });
}

void ShipBattleVoyage::DelayedCleaner() {
  ClearEnemyShip();
}

// Can be called with no enemy present. Both references are dropped together because the target
// controller sits on the destroyed ship.
void ShipBattleVoyage::ClearEnemyShip() {
  if (EnemyShipController* enemy = activeEnemyShip.Get()) engine::Destroy(&enemy->gameObject());
  activeEnemyShip = nullptr;
  enemyTargetController = nullptr;
}

// Can be repeated, as OnDisable and OnDestroy may both call it: each flag is cleared even when the
// manager is already gone.
void ShipBattleVoyage::StopListening() {
  if (listeningFail_)
    if (GameManager* game = GameManager::instance.Get())
      game->LevelFailedEvent.Remove(this, &ShipBattleVoyage::OnPlayerFail);
  listeningFail_ = false;
  if (listeningLeft_)
    if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
      ship->ShipBattleLeftEvent.Remove(this, &ShipBattleVoyage::OnShipBattleLeft);
  listeningLeft_ = false;
}

}  // namespace game
