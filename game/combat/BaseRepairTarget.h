// BaseRepairTarget: a spot of the player's ship that enemy balls strike and a repairer mends.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace game {

class BaseRepairTarget : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BaseRepairTarget";

  engine::Ref<engine::Transform> repairPoint;
  float maxHealth = 0;
  float damageSoaked = 0;
  bool exposed = false;
  bool broken = false;
  bool onLower = false;
  bool onLeft = false;

  // True when the spot is broken after the hit.
  virtual bool TakeDamage(float /*damage*/) { return broken; }
  void RepairPart() {}
  void SetPartHealth(float h) { maxHealth = h; }
};

}  // namespace game
