// CaptainsShip: what the captain needs of the ship he sails on, which sits above him. The ship
// manager plays this role (game/core/Role.h) once it is awake.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Transform.h"

namespace game {

class CaptainsShip {
 public:
  virtual ~CaptainsShip() = default;
  // Where the captain stands on the active ship; none without a ship.
  virtual engine::Transform* CaptainSpawnPoint() const = 0;
  // The ship is in a sea battle.
  virtual bool IsBattling() const = 0;
  // Raised when the ship has moored in the harbor, and when she sails on from an island stop.
  virtual engine::Event<>& HarborEntered() = 0;
  virtual engine::Event<>& PlunderLeft() = 0;
  // The active ship's sails shown or hidden.
  virtual void AnimateSailVisibility(bool visible) = 0;
};

}  // namespace game
