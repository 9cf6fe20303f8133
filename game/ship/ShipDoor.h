// ShipDoor: a door aboard a ship that opens the way below deck (to the hull or the hold). The ship
// asks whether it is open; the door controllers of the activities implement it on their objects.
#pragma once

#include "engine/core/Component.h"

namespace game {

class ShipDoor : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ShipDoor";

  virtual bool IsOpen() const = 0;
};

}  // namespace game
