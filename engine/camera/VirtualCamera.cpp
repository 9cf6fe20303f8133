/*
 * Computes the pose a virtual camera asks for and keeps its registration with the camera brain in
 * step with its enabled state. The brain calls Evaluate for the live camera and for one still
 * being blended out. The result goes into state_, which also serves as the starting point for
 * damping on the next frame.
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/camera/CameraBrain.h"
#include "engine/core/FieldChecks.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
// Closer than this to its look-at target a camera has no direction to look along.
constexpr float kMinLookDistance = 1e-4f;
}  // namespace

float CameraBlendWeight(CameraBlendStyle style, float t) {
  t = mathf::Clamp01(t);
  float u = 1 - t;
  switch (style) {
    case CameraBlendStyle::Cut:
      return 1;
    case CameraBlendStyle::EaseInOut:
      return t * t * (3 - 2 * t);
    case CameraBlendStyle::EaseIn:
      return t * t;
    case CameraBlendStyle::EaseOut:
      // Mirrors EaseIn: at t = 0.5 this gives 0.75 where EaseIn gives 0.25.
      return 1 - u * u;
    case CameraBlendStyle::HardIn:
      return t * t * t;
    case CameraBlendStyle::HardOut:
      return 1 - u * u * u;
    case CameraBlendStyle::Linear:
      return t;
  }
  return t;
}

void VirtualCamera::Fields(FieldVisitor& v) {
  v("priority", priority);
  v("lens", lens);
  v("follow", follow);
  v("followOffset", followOffset);
  v("followBinding", followBinding);
  v("followDamping", followDamping);
  v("lookAt", lookAt);
  v("overrideBlendIn", overrideBlendIn);
  v("blendIn", blendIn);
}

void VirtualCamera::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckRange(problems, "blendIn.time", blendIn.time, 0, kMaxContentSeconds);
}

void VirtualCamera::OnEnable() {
  CameraBrain::Current().Register(this);
}

void VirtualCamera::OnDisable() {
  // OnDestroy calls this as well, so a camera that has already left the brain returns here, as
  // does one that outlives the engine.
  if (!registered_ || !Engine::HasCurrent()) return;
  if (CameraBrain* brain = Engine::Current().FindModule<CameraBrain>()) brain->Unregister(this);
}

void VirtualCamera::OnDestroy() {
  OnDisable();
}

void VirtualCamera::Prioritize() {
  // Skipped while unregistered, since Register hands out a fresh stamp anyway.
  if (registered_) stamp_ = ++CameraBrain::Current().nextStamp_;
}

bool VirtualCamera::IsLive() const {
  if (!registered_ || !Engine::HasCurrent()) return false;
  const CameraBrain* brain = Engine::Current().FindModule<CameraBrain>();
  return brain && brain->ActiveVirtualCamera() == this;
}

void VirtualCamera::Evaluate(float dt, uint64_t frame) {
  // Frame 0 stands for "not evaluated yet". After a gap of more than one frame the camera snaps to
  // its target instead of gliding in from an old pose.
  const bool continuing = evaluatedFrame_ != 0 && (evaluatedFrame_ == frame || evaluatedFrame_ + 1 == frame);
  evaluatedFrame_ = frame;
  Transform& self = transform();

  Vec3 position = self.position();
  if (const Transform* target = follow.Get()) {
    Vec3 offset =
        followBinding == FollowBinding::TargetLocal ? target->rotation() * followOffset : followOffset;
    Vec3 desired = target->position() + offset;
    if (continuing && followDamping > 0 && dt > 0) {
      // A fixed share of the gap per second, so the damping looks the same at any frame rate.
      float keep = std::pow(0.01f, dt / followDamping);
      position = desired + (state_.position - desired) * keep;
    } else {
      position = desired;
    }
  }

  Quat rotation = self.rotation();
  if (const Transform* target = lookAt.Get()) {
    // Measured from the followed position, so follow has to be resolved first.
    Vec3 dir = target->position() - position;
    // On top of the target (to within rounding) there is no direction to look along: keep the last one.
    if (glm::dot(dir, dir) > kMinLookDistance * kMinLookDistance) {
      rotation = LookRotation(dir, kUp);
    } else if (continuing) {
      rotation = state_.rotation;
    }
  }

  state_.position = position;
  state_.rotation = rotation;
  state_.fieldOfView = lens.fieldOfView;
  // A camera with neither target takes its pose from its own transform, so there is nothing to
  // write back.
  if (follow || lookAt) self.SetPositionAndRotation(position, rotation);
}

}  // namespace engine
