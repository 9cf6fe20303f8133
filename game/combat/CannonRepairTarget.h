// CannonRepairTarget: the spot of a deck cannon that enemy balls strike. A hit takes no hit points
// from the ship; it knocks the cannon out (its gunner leaves it) every time, and the cannon stays a
// mark for the enemy.
#pragma once

#include "game/combat/BaseRepairTarget.h"

namespace game {

class CannonShipPart;

class CannonRepairTarget : public BaseRepairTarget {
  ENGINE_COMPONENT(CannonRepairTarget)

 public:
  // The cannon among the spot's ancestors, found when created.
  engine::Ref<CannonShipPart> cannon;

  void Awake() override;
  bool TakeDamage(float damage) override;
  bool IsCannonTarget() const override { return true; }

 protected:
  void Expose() override {}
  void Break() override;
  void Repair() override {}
};

}  // namespace game
