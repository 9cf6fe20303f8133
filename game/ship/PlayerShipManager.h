// PlayerShipManager: the player's ship, which stays where the scene puts it while
// the world streams past. Its movement states arrive with the sailing day; for now
// it is the scene's fixed point that sea content is placed ahead of.
#pragma once

#include "game/core/MonoSingleton.h"

namespace game {

class PlayerShipManager : public MonoSingleton<PlayerShipManager> {
  ENGINE_COMPONENT(PlayerShipManager)
};

}  // namespace game
