// The physics world's private state and the steps it runs, shared by the PhysicsWorld*.cpp
// sources only: each source holds one part of it (building, syncing, joints, contacts, queries).
#pragma once

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace detail {

inline constexpr int kGroupDynamic = 1;
inline constexpr int kGroupStatic = 2;
inline constexpr int kGroupKinematic = 4;
inline constexpr int kGroupTrigger = 8;
// Per-pair limit of distinct child pairs a trigger test reports (compound bodies).
inline constexpr int kMaxPairHits = 16;

inline ProxyInfo& InfoOf(const btCollisionObject* o) {
  return *static_cast<ProxyInfo*>(o->getUserPointer());
}
inline ProxyInfo& InfoOf(const btBroadphaseProxy* p) {
  return InfoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

inline Vec3 ColumnScale(const Mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

// A collider's shape pose: the object's rotation at its transformed center.
inline btTransform ShapePose(const Transform& t, const Mat4& m, const Vec3& center) {
  return btTransform(ToBt(t.rotation()), ToBt(Vec3(m * Vec4(center, 1.0f))));
}
inline btTransform BodyPose(const Transform& t, const Mat4& m) {
  return btTransform(ToBt(t.rotation()), ToBt(Vec3(m[3])));
}

// Equal within float noise of matrix products (relative to the distance from the origin).
inline bool SamePose(const btTransform& a, const btTransform& b) {
  float tolerance = 1e-5f * (1.0f + a.getOrigin().length());
  if ((a.getOrigin() - b.getOrigin()).length2() > tolerance * tolerance) return false;
  btQuaternion qa = a.getRotation(), qb = b.getRotation();
  return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

inline float SafeMargin(float defaultMargin, float smallestHalfExtent) {
  return std::min(defaultMargin, 0.2f * smallestHalfExtent);
}

// Collects which child shapes of two objects overlap (distance <= 0), from one pair test.
struct OverlapTest final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* first = nullptr;
  int hitsA[kMaxPairHits];
  int hitsB[kMaxPairHits];
  int count = 0;

  void Reset(const btCollisionObject* a) {
    first = a;
    count = 0;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper*, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    bool swapped = w0->getCollisionObject() != first;
    int a = swapped ? index1 : index0;
    int b = swapped ? index0 : index1;
    for (int i = 0; i < count; ++i)
      if (hitsA[i] == a && hitsB[i] == b) return 0;
    if (count < kMaxPairHits) {
      hitsA[count] = a;
      hitsB[count] = b;
      ++count;
    }
    return 0;
  }
};

}  // namespace detail

using detail::BodyPose;
using detail::BodyState;
using detail::ColliderState;
using detail::ColumnScale;
using detail::FromBt;
using detail::InfoOf;
using detail::JointState;
using detail::kGroupDynamic;
using detail::kGroupKinematic;
using detail::kGroupStatic;
using detail::kGroupTrigger;
using detail::kMaxPairHits;
using detail::Motion;
using detail::OverlapTest;
using detail::ProxyInfo;
using detail::SafeMargin;
using detail::SamePose;
using detail::ShapePose;
using detail::ToBt;

struct PhysicsWorld::Impl {
  struct Filter final : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      // Static against static is most of what a moving hierarchy finds: answered from the groups.
      if (p0->m_collisionFilterGroup & p1->m_collisionFilterGroup & kGroupStatic) return false;
      return impl->PairAllowed(InfoOf(p0), InfoOf(p1));
    }
  };
  struct TriggerPair {
    uint64_t key;
    Ref<Collider> a, b;
  };
  struct ContactPair {
    uint64_t key;
    Ref<Collider> a, b;  // a has the lower serial
    float distance;
    Vec3 point, normal, relativeVelocity;  // normal from b towards a; velocity of b minus a
  };
  enum class EventKind : uint8_t { TriggerExit, TriggerEnter, CollisionExit, CollisionEnter };
  struct Event {
    EventKind kind;
    Ref<Collider> a, b;
    Vec3 point, normal, relativeVelocity;
  };

  explicit Impl(PhysicsWorld& o);
  ~Impl();

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Spheres on boxes (a ball rolling on a floor or hitting a box) without the general convex solver.
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
  btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  btEmptyShape emptyShape;
  btSphereShape querySphere{1};
  std::optional<btBoxShape> queryBox;
  btCollisionObject queryObject;
  OverlapTest overlapTest;

  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<JointState>> joints;
  std::vector<ColliderState*> dirtyColliders;
  std::vector<BodyState*> dirtyBodies;
  bool structureDirty = false;

  std::string layerNames[Physics::kLayerCount];
  uint32_t layerMatrix[Physics::kLayerCount];  // bit b of [a]: layers a and b collide
  Vec3 gravity{0, -9.81f, 0};

  std::vector<TriggerPair> triggerPairs, triggerScratch;
  std::vector<ContactPair> contactPairs, contactScratch;
  std::vector<Event> events;

  // ------------------------------------------------------------ filtering

  bool LayersCollide(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }

  // Statics never meet statics; a body's colliders never meet each other; solids need a
  // dynamic body on one side; triggers need a body (kinematic or dynamic) on one side.
  bool PairAllowed(const ProxyInfo& a, const ProxyInfo& b) const {
    if (a.solidless || b.solidless) return false;
    if (a.motion == Motion::Static && b.motion == Motion::Static) return false;
    if (a.body && a.body == b.body) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    if (!a.trigger && !b.trigger) return a.motion == Motion::Dynamic || b.motion == Motion::Dynamic;
    return true;
  }

  // The collider a contact on `info`'s object belongs to; `index` is the child shape's.
  static ColliderState* Resolve(const ProxyInfo& info, int index) {
    if (!info.isBody) return info.collider;
    const auto& solids = info.body->solids;
    if (solids.empty()) return nullptr;
    if (info.body->compound && index >= 0 && static_cast<size_t>(index) < solids.size())
      return solids[static_cast<size_t>(index)];
    return solids[0];
  }

  // ------------------------------------------------------------ structure
  // PhysicsWorldBuild.cpp

  void MarkDirty(ColliderState* s);
  void RemoveBodyFromWorld(BodyState& b);
  void MarkBodyDirty(BodyState* b);
  void MarkAllDirty();
  BodyState* FindBody(const Transform& from) const;
  // Takes the collider out of the Bullet world and off its body, keeping its pair records.
  void Detach(ColliderState& s);
  std::unique_ptr<btCollisionShape> BuildShape(ColliderState& s, const ColliderShape& d, const Vec3& scale,
                                               bool onDynamicBody);
  void AddOwnObject(ColliderState& s);
  void RebuildCollider(ColliderState& s);
  void RebuildBody(BodyState& b);
  void Flush();

  // ------------------------------------------------------------ following transforms
  // PhysicsWorldSync.cpp

  void ApplySettings(BodyState& b, float dt);
  bool SettingsChanged(const BodyState& b, float dt) const;
  // Inside a step Bullet refreshes the bounds of awake bodies itself; queries between steps
  // need them at once.
  void Teleport(BodyState& b, const btTransform& pose, bool step);
  // A kinematic body sweeps to a move target: Bullet derives its velocity from the move, so
  // it pushes what is in its way.
  void SweepKinematic(BodyState& b, const btTransform& pose);
  void ApplyForces(BodyState& b, float dt);
  static void ClearForces(Rigidbody& rb);
  static void ClampVelocity(BodyState& b);
  void SyncBodies(bool step, float dt);
  void SyncColliders();
  // Refreshes an object's broadphase bounds after the step only when it left them: bounds
  // that still hold it give a superset of its pairs, which the exact tests then narrow.
  void RefreshBoundsIfOutside(btCollisionObject& o);
  void FollowBody(BodyState& b);
  void WriteBack();

  // ------------------------------------------------------------ joints
  // PhysicsWorldJoints.cpp

  void BuildJoint(JointState& js);
  void DropConstraint(JointState& js);
  void DropJointsOf(const BodyState* b);

  // ------------------------------------------------------------ contacts
  // PhysicsWorldContacts.cpp

  // Which parts of the two objects overlap, into overlapTest (indices as a contact reports them).
  void TestOverlap(btCollisionObject* oa, btCollisionObject* ob);
  void FindTriggerPairs();
  Vec3 VelocityOf(const ProxyInfo& info) const;
  static Vec3 CurrentVelocity(const Collider* c);
  void FindContactPairs();
  template <class F>
  static void Deliver(Collider& self, F&& f);
  void Dispatch();
  void DropPairs(uint32_t serial);

  // ------------------------------------------------------------ queries
  // PhysicsWorldQueries.cpp

  bool HitsTriggers(QueryTriggerInteraction q) const;
  void PrepareQuery();
  // Whether a collider found by a query passes its mask and trigger rule.
  static bool Accepts(const ColliderState& s, uint32_t mask, bool triggers);
  struct RayCollector;
  int Ray(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RaycastHit> hits,
          bool closest, uint32_t mask, QueryTriggerInteraction q);
  struct OverlapCollector;
  int Overlap(btCollisionShape& shape, const btTransform& pose, std::span<Collider*> results, uint32_t mask,
              QueryTriggerInteraction q);
};

}  // namespace engine
