// Joints: tie the rigid body on this object to `connectedBody` (or to the world when it
// is empty) at `anchor`, for ragdolls and hanging props. The pose the two bodies have when
// the joint is created is its rest pose.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct JointState;
}

class Joint : public Component {
 public:
  static constexpr const char* kTypeName = "Joint";
  ~Joint() override;

  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0, 0, 0};          // in this object's local space
  Vec3 axis{1, 0, 0};            // local; the hinge axis, or the twist axis of a character joint
  bool enableCollision = false;  // whether the two bodies still collide with each other

  // True while the joint holds its bodies (both are in the world).
  bool connected() const;

  void Fields(FieldVisitor& v) override;
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  detail::JointState* state_ = nullptr;
};

// Locks the two bodies together.
class FixedJoint : public Joint {
  ENGINE_COMPONENT(FixedJoint)
};

// Lets the bodies turn about `axis` only, optionally between two angles.
class HingeJoint : public Joint {
  ENGINE_COMPONENT(HingeJoint)

 public:
  bool useLimits = false;
  float minAngle = -90;  // degrees
  float maxAngle = 90;
  void Fields(FieldVisitor& v) override;
};

// A ball joint with limits: twist about `axis` and swing away from it, for limbs.
class CharacterJoint : public Joint {
  ENGINE_COMPONENT(CharacterJoint)

 public:
  Vec3 swingAxis{0, 1, 0};  // local, square to `axis`
  float twistLimit = 20;    // degrees either way about `axis`
  float swing1Limit = 40;   // degrees about `swingAxis`
  float swing2Limit = 40;   // degrees about the third axis
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
