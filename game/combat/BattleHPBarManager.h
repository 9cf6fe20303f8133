// BattleHPBarManager: the two hit-point bars of a sea battle, the player's ship and the enemy's.
#pragma once

#include "game/core/MonoSingleton.h"

namespace game {

class ShipBattleVoyage;

class BattleHPBarManager : public MonoSingleton<BattleHPBarManager> {
  ENGINE_COMPONENT(BattleHPBarManager)

 public:
  void Show(ShipBattleVoyage& /*battle*/) {}
  void Hide() {}
};

}  // namespace game
