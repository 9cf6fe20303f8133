// EnemyShipController: an enemy ship of one type. It comes alongside the player's ship, opens fire
// from the cannons on the battle's side and stops for good when the battle ends.
#pragma once

#include "engine/core/Component.h"

namespace game {

class ShipBattleVoyage;

class EnemyShipController : public engine::Component {
  ENGINE_COMPONENT(EnemyShipController)

 public:
  // The enemy has opened fire (the captain's swivel cannon becomes available then).
  bool enemyShoot = false;
};

}  // namespace game
