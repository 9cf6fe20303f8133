// Rigidbody: puts an object under the physics simulation. A dynamic body is moved by
// gravity, forces and contacts and writes its pose back to the transform every fixed
// step; a kinematic one follows its transform, and sweeps to MovePosition/MoveRotation
// targets pushing dynamic bodies out of its way. Moving any body's transform teleports it.
// Its colliders are the ones on its object and children that have no rigid body of their own.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodyState;
}

// Axes a body may not move or turn along (world axes), combined as bit flags.
namespace RigidbodyConstraints {
constexpr int None = 0;
constexpr int FreezePositionX = 1 << 1;
constexpr int FreezePositionY = 1 << 2;
constexpr int FreezePositionZ = 1 << 3;
constexpr int FreezeRotationX = 1 << 4;
constexpr int FreezeRotationY = 1 << 5;
constexpr int FreezeRotationZ = 1 << 6;
constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

// Continuous keeps fast small bodies (cannonballs) from passing through thin colliders.
enum class CollisionDetectionMode { Discrete, Continuous };

class Rigidbody : public Component {
  ENGINE_COMPONENT(Rigidbody)

 public:
  ~Rigidbody() override;

  float mass = 1;
  // Linear and angular damping: each step the velocity loses drag·dt of itself.
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  float maxLinearVelocity = 1e16f;  // m/s
  float maxAngularVelocity = 7;     // rad/s
  int constraints = RigidbodyConstraints::None;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(const Vec3& w);

  // Pose of the body (the same as its transform's after each fixed step).
  Vec3 position() const;
  Quat rotation() const;
  // Teleports the body.
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  // Moves the body to the pose at the next fixed step; a kinematic body sweeps there,
  // pushing dynamic ones, and its transform follows after the step.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  // Forces act at the next fixed step; the mode says how the vector is read.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
  // A push away from `position`: full `force` at the centre falling off linearly to none at
  // `radius` (a radius of 0 pushes with full force at any distance). The push direction is
  // taken from `upwardsModifier` below the centre, which lifts what it throws.
  void AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // The velocity of a world point moving with the body.
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;
  bool IsSleeping() const;
  void WakeUp();
  void Sleep();
  // At rest, as if just made: no velocity, no pending forces or move targets (for reused objects).
  void ResetMotion();

  void Fields(FieldVisitor& v) override;
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  void AddLinear(const Vec3& v, ForceMode mode);
  void AddAngular(const Vec3& v, ForceMode mode);

  PhysicsWorld* world_ = nullptr;
  detail::BodyState* state_ = nullptr;
  // Velocities while the body is not in the world (before its first step, or disabled).
  Vec3 velocity_{0, 0, 0};
  Vec3 angularVelocity_{0, 0, 0};
  // Pending until the next fixed step.
  Vec3 force_{0, 0, 0};         // N, acts over the step
  Vec3 acceleration_{0, 0, 0};  // m/s², acts over the step
  Vec3 impulse_{0, 0, 0};       // N·s
  Vec3 velocityChange_{0, 0, 0};
  Vec3 torque_{0, 0, 0};
  Vec3 angularAcceleration_{0, 0, 0};
  Vec3 angularImpulse_{0, 0, 0};
  Vec3 angularVelocityChange_{0, 0, 0};
  bool hasForces_ = false;
  bool movePosition_ = false;
  bool moveRotation_ = false;
  Vec3 moveTargetPosition_{0, 0, 0};
  Quat moveTargetRotation_{1, 0, 0, 0};
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::CollisionDetectionMode, "Discrete", "Continuous");
