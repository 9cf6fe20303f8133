// The physics module's own bookkeeping next to each Bullet object: shared by the module's
// sources only, so Bullet stays out of the public headers.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine {

class Joint;
class Rigidbody;
class Transform;

namespace detail {

struct BodyState;
struct ColliderState;

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

// What the broadphase filter and the contact passes read off a Bullet object's user pointer.
struct ProxyInfo {
  ColliderState* collider = nullptr;  // set for a collider's own object
  BodyState* body = nullptr;          // the body itself, or the body a collider is attached to
  Motion motion = Motion::Static;
  bool isBody = false;
  bool trigger = false;
  bool solidless = false;  // a body with no solid collider: in the world, never paired
  int layer = 0;
};

struct ColliderState {
  ProxyInfo info;
  Collider* collider = nullptr;
  Transform* transform = nullptr;
  const Transform* parent = nullptr;  // when built: a new parent may mean another body
  uint32_t serial = 0;
  size_t index = 0;           // in the world's collider list
  BodyState* body = nullptr;  // attached body while built
  std::unique_ptr<btCollisionShape> shape;
  // Mesh data the shape reads from (owned here, so editing the component's lists is safe).
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  // Statics and triggers have their own object; solids of a body are children of its shape.
  std::unique_ptr<btCollisionObject> object;
  int child = -1;                                // index among the body's solids
  btTransform rel = btTransform::getIdentity();  // pose in the body's frame, for solids
  // What the shape was built from.
  ColliderShape built;
  Vec3 builtScale{1, 1, 1};
  Vec3 builtCenter{0, 0, 0};
  bool builtTrigger = false;
  int builtLayer = 0;
  Mat4 lastWorld{0.0f};
  bool dirty = false;
};

struct BodyState {
  ProxyInfo info;
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;
  size_t index = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> solids;
  std::vector<ColliderState*> triggers;
  Mat4 lastWorld{0.0f};
  bool inWorld = false;
  bool dirty = false;
  bool writeBack = false;  // a move target was applied: the transform follows after the step
  // Settings the Bullet body was last given.
  bool kinematic = false;
  bool useGravity = true;
  float mass = 1;
  float drag = 0;
  float angularDrag = 0;
  float dampingDt = 0;
  int constraints = 0;
  int layer = 0;
  bool continuous = false;
  Vec3 preStepVelocity{0, 0, 0};
};

struct JointState {
  Joint* joint = nullptr;
  size_t index = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* a = nullptr;
  BodyState* b = nullptr;
};

inline btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}

}  // namespace detail
}  // namespace engine
