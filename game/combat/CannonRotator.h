// CannonRotator: turns a cannon's body toward its target (a little above it), or back to how it
// stood when made when it has none. Deck cannons and enemy cannons both use it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

class CannonRotator : public engine::Component {
  ENGINE_COMPONENT(CannonRotator)

 public:
  // How high above the target's origin the body aims, and how fast (fraction per second) it turns.
  static constexpr float kAimHeight = 3;
  static constexpr float kTurnRate = 5;

  engine::Ref<engine::Transform> target;
  engine::Quat targetRot{1, 0, 0, 0};
  // The body's world rotation when created.
  engine::Quat idleRotation{1, 0, 0, 0};

  void Awake() override;
  void LateUpdate() override;
};

}  // namespace game
