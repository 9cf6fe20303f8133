// EnemyTarget: a part of the enemy ship the player's cannons can hit: a share of her hull, or one of
// her cannons, knocked out for a while by each hit.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace game {

class EnemyTarget : public engine::Component {
  ENGINE_COMPONENT(EnemyTarget)

 public:
  bool isCannonTarget = false;
  float currentHealth = 0;
  bool broken = false;
  engine::Event<> BrokenEvent;
  engine::Event<> RepairEvent;

  // True when the target is broken after the hit.
  bool TakeDamage(float /*damage*/) { return broken; }
};

// The targets of an enemy ship that face the player in the current battle.
class EnemyTargetController : public engine::Component {
  ENGINE_COMPONENT(EnemyTargetController)

 public:
  // A random valid target, or none.
  EnemyTarget* RequestTarget() { return nullptr; }
};

}  // namespace game
