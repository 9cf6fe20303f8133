/*
 * Eases the body each frame toward a goal rotation, rebuilt from the target's current position or
 * taken from the rotation stored in Awake.
 */
#include "game/combat/CannonRotator.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace game {

void CannonRotator::Awake() {
  idleRotation = transform().rotation();
}

void CannonRotator::LateUpdate() {
  if (const engine::Transform* aim = target.Get()) {
    const engine::Vec3 to = aim->position() + engine::Vec3(0, kAimHeight, 0) - transform().position();
    // An aim point on the body itself gives no direction to normalize, so the previous goal stays.
    if (glm::dot(to, to) > 1e-8f) targetRot = engine::LookRotation(glm::normalize(to), engine::Vec3(0, 1, 0));
  } else {
    targetRot = idleRotation;
  }
  const float step = std::min(1.0f, kTurnRate * engine::Time::deltaTime());
  transform().SetRotation(engine::Slerp(transform().rotation(), targetRot, step));
}

}  // namespace game
