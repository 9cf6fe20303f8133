// ShipBattleVoyage: a sea battle on the day's course. The ship stops in its volume, an enemy ship
// comes alongside and opens fire, and the battle holds the enemy's hit points until she sinks.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/ship/BaseVoyage.h"
#include "game/ship/PlayerShipManager.h"

namespace game {

class EnemyShipController;
class EnemyTargetController;

class ShipBattleVoyage : public BaseVoyage, public ShipBattleLink {
  ENGINE_COMPONENT(ShipBattleVoyage)

 public:
  enum class Side { Left = 0, Right = 1 };

  float health = 30;
  int treasure = 0;
  Side side = Side::Right;
  bool dead = false;
  engine::Ref<EnemyShipController> activeEnemyShip;
  engine::Ref<EnemyTargetController> enemyTargetController;
  engine::Event<> PlayerEnteredEvent;

  // The battle the ship last entered, or none.
  static ShipBattleVoyage* Current() {
    PlayerShipManager* ship = PlayerShipManager::instance.Get();
    return ship ? dynamic_cast<ShipBattleVoyage*>(ship->activeShipBattle.Get()) : nullptr;
  }

  bool IsDead() const override { return dead; }
  void TakeDamageFromPlayer(float /*damage*/, bool /*skipTarget*/) override {}
  void TakeDamage(float /*damage*/) {}
};

}  // namespace game

ENGINE_ENUM_NAMES(game::ShipBattleVoyage::Side, "Left", "Right");
