// VirtualCamera: a candidate view (pose and lens) for the real camera. The camera
// brain hands the real camera to the enabled one with the highest priority.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform;

// How the view moves from one live camera to the next.
enum class CameraBlendStyle { Cut, EaseInOut, EaseIn, EaseOut, HardIn, HardOut, Linear };

// The blend weight of `style` at progress `t` (clamped to [0, 1]): exactly 0 at 0 and 1 at 1.
float CameraBlendWeight(CameraBlendStyle style, float t);

struct CameraBlendDefinition {
  CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  float time = 2;  // seconds

  bool IsCut() const { return style == CameraBlendStyle::Cut || time <= 0; }
  void Fields(FieldVisitor& v) {
    v("style", style);
    v("time", time);
  }
};

struct LensSettings {
  float fieldOfView = 50;  // vertical, degrees
  void Fields(FieldVisitor& v) { v("fieldOfView", fieldOfView); }
};

// What a virtual camera (or a blend of two) asks of the real camera.
struct CameraState {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  float fieldOfView = 50;
};

// How `followOffset` is read: in world axes, or turned with the follow target.
enum class FollowBinding { World, TargetLocal };

class VirtualCamera : public Component {
  ENGINE_COMPONENT(VirtualCamera)

 public:
  int priority = 10;
  LensSettings lens;
  // Position: `follow`'s position plus `followOffset` when set, else this object's position.
  Ref<Transform> follow;
  Vec3 followOffset{0};
  FollowBinding followBinding = FollowBinding::World;
  // Seconds to close 99 % of a gap to the follow position; 0 sticks to it.
  float followDamping = 0;
  // Rotation: looking at `lookAt` when set, else this object's rotation.
  Ref<Transform> lookAt;
  // When set, blends into this camera use `blendIn` instead of the brain's default
  // (the brain's custom blends still win).
  bool overrideBlendIn = false;
  CameraBlendDefinition blendIn;

  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Puts this camera first among the enabled ones of equal priority.
  void Prioritize();
  // The live camera of the brain (the one blended into, during a blend).
  bool IsLive() const;
  // The pose computed the last time the brain evaluated this camera.
  const CameraState& State() const { return state_; }
  // Later activation wins ties of priority: raised when enabled, prioritized or re-prioritized.
  uint64_t activationStamp() const { return stamp_; }

 private:
  friend class CameraBrain;
  // Computes this frame's pose; damping and the last look direction carry over only
  // when the camera was also evaluated on the previous frame.
  void Evaluate(float dt, uint64_t frame);

  CameraState state_;
  uint64_t stamp_ = 0;
  uint64_t evaluatedFrame_ = 0;
  int seenPriority_ = 0;
  bool registered_ = false;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::CameraBlendStyle, "Cut", "EaseInOut", "EaseIn", "EaseOut", "HardIn", "HardOut",
                  "Linear");
ENGINE_ENUM_NAMES(engine::FollowBinding, "World", "TargetLocal");
