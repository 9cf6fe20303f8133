// ShipBattleVoyage: a sea battle on the day's course. The ship stops in its volume, an enemy ship
// comes alongside and opens fire, and the battle holds the enemy's hit points until she sinks.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/ship/BaseVoyage.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"

namespace engine {
class Collider;
}

namespace game {

class EnemyShipController;
class EnemyTargetController;

class ShipBattleVoyage : public BaseVoyage, public ShipBattleLink {
  ENGINE_COMPONENT(ShipBattleVoyage)

 public:
  enum class Side { Left = 0, Right = 1 };

  // Where the enemy ship first appears, abeam and astern on the battle's side (x mirrored for Left).
  static constexpr engine::Vec3 kSpawnLocalPosition{140, 0, -100};
  // Treasure of a battle met once the voyages come in random order: [min, max).
  static constexpr int kRandomTreasureMin = 1000;
  static constexpr int kRandomTreasureMax = 1500;
  // The sunk enemy goes down to this world height over this long.
  static constexpr float kSinkDepth = -20.0f;
  static constexpr float kSinkDuration = 7.0f;
  // How long after the player sails on from a won battle the enemy ship is taken away.
  static constexpr float kCleanDelay = 1.0f;

  // The enemy's hit points: the authored value at every entry, worn down by the player's hits.
  float health = 30;
  int treasure = 0;
  Side side = Side::Right;
  ShipType shipType = ShipType::Sloop;
  // Enemy ship templates, one per ship type.
  std::vector<engine::Ref<EnemyShipController>> enemyShipPrefabs;
  engine::Ref<engine::Transform> enemyShipSpawnPoint;

  bool dead = false;
  engine::Ref<EnemyShipController> activeEnemyShip;
  engine::Ref<EnemyTargetController> enemyTargetController;
  // World-local position at which the enemy ship starts.
  engine::Vec3 shipStartLocalPos{0};
  // The player's ship has entered the battle and the enemy ship is set up.
  engine::Event<> PlayerEnteredEvent;

  void Fields(engine::FieldVisitor& v) override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  // The battle the ship last entered, or none.
  static ShipBattleVoyage* Current() {
    PlayerShipManager* ship = PlayerShipManager::instance.Get();
    return ship ? dynamic_cast<ShipBattleVoyage*>(ship->activeShipBattle.Get()) : nullptr;
  }

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;

  bool IsDead() const override { return dead; }
  int BattleSide() const override { return static_cast<int>(side); }
  // A hit of the player's: on a random valid target unless `skipTarget`, else (or with none left)
  // straight off the hit points.
  void TakeDamageFromPlayer(float damage, bool skipTarget) override;
  void TakeDamage(float damage);
  // The level was lost with this battle under way (it is over for good).
  bool failed() const { return failed_; }

 private:
  void SetUp();
  // The template of `type`, else of the nearest type there is (said once); none without templates.
  EnemyShipController* TemplateFor(ShipType type);
  void OnPlayerFail();
  void OnShipBattleLeft();
  void DelayedCleaner();
  void StopListening();
  void ClearEnemyShip();

  float authoredHealth_ = 0;
  // Set up for this entry: the area is met once each time it is brought onto the course.
  bool engaged_ = false;
  bool failed_ = false;
  bool listeningFail_ = false;
  bool listeningLeft_ = false;
  bool missingTemplateSaid_ = false;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::ShipBattleVoyage::Side, "Left", "Right");
