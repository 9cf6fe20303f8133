// PartArea: what a ship part needs of the upgrade area that sells it: the stored level when the
// stage comes up and each level bought. The upgrade areas, which sit above the parts, take this role.
#pragma once

#include "engine/core/Event.h"

namespace game {

class PartArea {
 public:
  virtual ~PartArea() = default;
  // Raised once as the area starts, with its stored level.
  virtual engine::Event<int>& AreaLoaded() = 0;
  // Raised for each level bought, with the new level.
  virtual engine::Event<int>& AreaUpgraded() = 0;
};

}  // namespace game
