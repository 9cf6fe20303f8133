// WorldTransform: the world anchor that all sea content hangs under. The ship stays
// put and sailing moves the anchor backward past it; this converts between world
// space and the anchor's own (world-local) frame and hands the anchor's position
// to the sea and world shaders every frame.
#pragma once

#include "engine/core/Math.h"
#include "game/core/MonoSingleton.h"

namespace game {

class WorldTransform : public MonoSingleton<WorldTransform> {
  ENGINE_COMPONENT(WorldTransform)

 public:
  // Farthest the anchor may stand from its parent's origin, in engine units.
  static constexpr float kMaxAnchorDistance = 90000.0f;
  // Where the anchor stands at the start of every voyage (world-local frame of its parent).
  static constexpr engine::Vec3 kResetPosition{0.0f, 0.0f, -400.0f};

  // The world anchor: only its local position is ever written.
  engine::Ref<engine::Transform> positionTarget;
  // Receives the ship's sway roll as its local rotation.
  engine::Ref<engine::Transform> rotationTarget;
  // Id of the global shader vector "_worldAnchorPos", looked up once per process.
  static int anchorPosID;
  void Fields(engine::FieldVisitor& v) override {
    v("positionTarget", positionTarget);
    v("rotationTarget", rotationTarget);
  }

  void Awake() override;
  // After every update has moved the anchor: its world position goes to the shaders.
  void LateUpdate() override;

  // Moves the anchor by `delta`, keeping it within kMaxAnchorDistance of its parent's origin.
  void Translate(const engine::Vec3& delta);
  void SetPosition(const engine::Vec3& position);
  void ResetAnchor();
  void SetRotation(const engine::Quat& rotation);

  // World ↔ world-local, through the anchor's full world transform. Without an
  // anchor the two frames are the same.
  engine::Vec3 ToLocalPoint(const engine::Vec3& worldPos) const;
  engine::Vec3 ToLocalDirection(const engine::Vec3& worldDir) const;
  engine::Vec3 FromLocalPoint(const engine::Vec3& localPos) const;
  engine::Vec3 FromLocalDirection(const engine::Vec3& localDir) const;
};

}  // namespace game
