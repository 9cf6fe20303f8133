// BaseUnit: anything with hit points (the captain, the island bandits): it counts the damage and
// announces hits and the death; what they look like belongs to the kind of unit.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace game {

class BaseUnit : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BaseUnit";

  float maxHealth = 100;
  float currentHealth = 0;  // full when created
  bool isDead = false;

  // (unit, damage, where the hit came from), after the health went down.
  engine::Event<BaseUnit&, float, engine::Vec3> UnitDamagedEvent;
  // Raised before the unit is marked dead.
  engine::Event<BaseUnit&> UnitDiedEvent;

  void Awake() override;

  // True when the unit is dead after the hit; a dead unit takes no more hits and raises nothing.
  bool TakeDamage(float damage, const engine::Vec3& origin);
  float GetCurrentHealth() const { return currentHealth; }
  bool IsValidTarget() const { return !isDead; }
  // Alive again with full health.
  void ResetState();

 protected:
  void UnitFields(engine::FieldVisitor& v) { v("maxHealth", maxHealth); }
};

}  // namespace game
