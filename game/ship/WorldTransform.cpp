/*
 * Moves the anchor through its local position and converts points and directions through its world
 * transform. LateUpdate publishes the anchor's world position once the frame's moves are done, so
 * the shaders get the place where those moves left it. Each method fetches its reference again:
 * without an anchor a write is dropped and a conversion returns its input.
 */
#include "game/ship/WorldTransform.h"

#include "engine/core/Transform.h"
#include "engine/render/Shader.h"

namespace game {

int WorldTransform::anchorPosID = engine::Shader::PropertyToID("_worldAnchorPos");

void WorldTransform::Awake() {
  Register();
}

void WorldTransform::LateUpdate() {
  if (const engine::Transform* anchor = positionTarget.Get())
    engine::Shader::SetGlobalVector(anchorPosID, engine::Vec4(anchor->position(), 0.0f));
}

void WorldTransform::Translate(const engine::Vec3& delta) {
  // The sum is clamped, not the step: from z -89990 with x and y at 0, a step of -20 ends at
  // -90000 instead of -90010.
  if (engine::Transform* anchor = positionTarget.Get())
    anchor->SetLocalPosition(engine::ClampMagnitude(anchor->localPosition() + delta, kMaxAnchorDistance));
}

void WorldTransform::SetPosition(const engine::Vec3& position) {
  // Unlike Translate, this sets the position without a clamp.
  if (engine::Transform* anchor = positionTarget.Get()) anchor->SetLocalPosition(position);
}

void WorldTransform::ResetAnchor() {
  SetPosition(kResetPosition);
}

void WorldTransform::SetRotation(const engine::Quat& rotation) {
  if (engine::Transform* roll = rotationTarget.Get()) roll->SetLocalRotation(rotation);
}

engine::Vec3 WorldTransform::ToLocalPoint(const engine::Vec3& worldPos) const {
  const engine::Transform* anchor = positionTarget.Get();
  return anchor ? anchor->InverseTransformPoint(worldPos) : worldPos;
}

engine::Vec3 WorldTransform::ToLocalDirection(const engine::Vec3& worldDir) const {
  const engine::Transform* anchor = positionTarget.Get();
  return anchor ? anchor->InverseTransformDirection(worldDir) : worldDir;
}

engine::Vec3 WorldTransform::FromLocalPoint(const engine::Vec3& localPos) const {
  const engine::Transform* anchor = positionTarget.Get();
  return anchor ? anchor->TransformPoint(localPos) : localPos;
}

engine::Vec3 WorldTransform::FromLocalDirection(const engine::Vec3& localDir) const {
  const engine::Transform* anchor = positionTarget.Get();
  return anchor ? anchor->TransformDirection(localDir) : localDir;
}

}  // namespace game
