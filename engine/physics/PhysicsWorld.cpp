/*
 * Runs a Bullet world behind the engine's components and turns its overlaps and contacts into
 * enter and exit calls. Components are recorded at once but only marked dirty; Flush() later
 * builds their Bullet objects in the order colliders, bodies, joints. A step flushes, copies
 * transforms and forces in, simulates, writes poses back, compares the pairs found with last
 * step's and dispatches the differences. Queries share the flush and, with auto sync on, the
 * copying of transforms. ProxyInfo, reached through a Bullet object's user pointer, leads from
 * Bullet back to the states that Impl owns.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsState.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeOverlap.h"

namespace engine {

using detail::BodyState;
using detail::CanTestOverlap;
using detail::ColliderState;
using detail::FromBt;
using detail::JointState;
using detail::Motion;
using detail::ProxyInfo;
using detail::ShapesOverlap;
using detail::ToBt;

namespace {

// Solids closer than this count as touching when a contact begins (contacts end when Bullet
// drops the pair's last point, a little farther out, so resting contacts do not flicker).
constexpr float kContactOffset = 0.01f;
// Bits, so that a proxy can have a motion and be a trigger at once: a trigger on a kinematic body
// is 4 | 8 = 12.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupTrigger = 8;
// Per-pair limit of distinct child pairs a trigger test reports (compound bodies).
constexpr int kMaxPairHits = 16;
constexpr float kMaxRayLength = 1e6f;

// Works only on objects whose user pointer was set to a ProxyInfo. Impl's queryObject has none, so
// it must not be passed here.
ProxyInfo& InfoOf(const btCollisionObject* o) {
  return *static_cast<ProxyInfo*>(o->getUserPointer());
}
ProxyInfo& InfoOf(const btBroadphaseProxy* p) {
  return InfoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The smaller serial goes in the high half, so (7, 3) and (3, 7) both give 3 << 32 | 7. The merges
// of old and new pairs rely on this single key.
uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}

Vec3 ColumnScale(const Mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

// The tolerance grows with the scale, so rounding in the matrix of a rotating object does not
// rebuild its shape. At scale 100 a change below 0.001 passes.
bool SameScale(const Vec3& a, const Vec3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::fabs(a[i]))) return false;
  return true;
}

// Bit for bit, so the slightest change counts as a move. Callers compare with a stored copy of the
// same transform's matrix.
bool SameMatrix(const Mat4& a, const Mat4& b) {
  return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
}

// A collider's shape pose: the object's rotation at its transformed center.
btTransform ShapePose(const Transform& t, const Mat4& m, const Vec3& center) {
  return btTransform(ToBt(t.rotation()), ToBt(Vec3(m * Vec4(center, 1.0f))));
}
btTransform BodyPose(const Transform& t, const Mat4& m) {
  return btTransform(ToBt(t.rotation()), ToBt(Vec3(m[3])));
}

// Equal within float noise of matrix products (relative to the distance from the origin).
bool SamePose(const btTransform& a, const btTransform& b) {
  // At 99 units from the origin the allowed shift is 1e-5 * 100 = 0.001.
  float tolerance = 1e-5f * (1.0f + a.getOrigin().length());
  if ((a.getOrigin() - b.getOrigin()).length2() > tolerance * tolerance) return false;
  btQuaternion qa = a.getRotation(), qb = b.getRotation();
  // q and -q are the same rotation, so the dot product may be close to 1 or to -1.
  return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

bool IsIdentity(const btTransform& t) {
  return SamePose(t, btTransform::getIdentity());
}

int GroupOf(Motion m, bool trigger) {
  int g = m == Motion::Dynamic ? kGroupDynamic : m == Motion::Kinematic ? kGroupKinematic : kGroupStatic;
  return trigger ? g | kGroupTrigger : g;
}

// Keeps a thin box from being mostly margin: a default of 0.04 with a half extent of 0.05 gives
// 0.2 * 0.05 = 0.01.
float SafeMargin(float defaultMargin, float smallestHalfExtent) {
  return std::min(defaultMargin, 0.2f * smallestHalfExtent);
}

// Skips the solver's narrow phase for trigger pairs: their overlaps are tested exactly,
// once per step, after the simulation.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  if ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & kGroupTrigger)
    return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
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
    // Bullet also reports points that are near but still apart; those have a positive distance.
    if (cp.getDistance() > 0) return 0;
    // Bullet may hand over the pair in either order; hitsA must hold the indices of `first`.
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

// A convex piece of an object's shape, posed in the world; `index` is its child index.
struct Part {
  const btCollisionShape* shape;
  btTransform pose;
  int index;
};

// The object's convex parts; -1 when some part is not convex or there are too many.
int PartsOf(const btCollisionObject& o, Part* out) {
  // `out` needs room for kMaxPairHits parts. Child poses are relative to the object, so each is
  // multiplied by its world transform. A shape that is not a compound gets index -1, meaning no
  // child.
  const btCollisionShape* shape = o.getCollisionShape();
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    int n = compound->getNumChildShapes();
    if (n > kMaxPairHits) return -1;
    for (int i = 0; i < n; ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      if (!CanTestOverlap(*child)) return -1;
      out[i] = {child, o.getWorldTransform() * compound->getChildTransform(i), i};
    }
    return n;
  }
  if (!CanTestOverlap(*shape)) return -1;
  out[0] = {shape, o.getWorldTransform(), -1};
  return 1;
}

// The check on IsDestroying() comes right before each call, so a component that an earlier handler
// marked for destruction is left out.
template <class F>
void CallAll(GameObject& g, F&& f) {
  // Indexed: a handler may add components to the object.
  for (size_t i = 0; i < g.components().size(); ++i) {
    Component* c = g.components()[i].get();
    if (!c->IsDestroying()) f(*c);
  }
}

}  // namespace

// ---------------------------------------------------------------- Impl

struct PhysicsWorld::Impl {
  // Takes the place of Bullet's group and mask test. It is asked when a pair forms, so a change in
  // what it reads counts only after the object is removed and added again.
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
  // Queued while the pairs are compared and sent out by Dispatch(), so no handler runs while those
  // lists are walked. Holds Refs because an earlier handler may destroy a collider.
  struct Event {
    EventKind kind;
    Ref<Collider> a, b;
    Vec3 point, normal, relativeVelocity;
  };

  explicit Impl(PhysicsWorld& o) : owner(o) {
    filter.impl = this;
    // Keeps sleeping objects out of the bounds refresh in each step. Statics and triggers are put
    // to sleep when built, so code that moves one has to refresh its bounds itself.
    world.setForceUpdateAllAabbs(false);
    // Broadphase boxes stretch ahead of a moving proxy (half its size), so a hierarchy the
    // anchor carries along re-pairs every few steps instead of every step.
    broadphase.setVelocityPrediction(0.5f);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&NearCallback);
    // One algorithm serves both orders; the flag tells it that the box comes first.
    boxSphere.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    world.setGravity(ToBt(gravity));
    layerNames[Physics::kDefaultLayer] = "Default";
    layerNames[Physics::kIgnoreRaycastLayer] = "IgnoreRaycast";
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), Physics::kAllLayers);
    triggerPairs.reserve(64);
    triggerScratch.reserve(64);
    contactPairs.reserve(64);
    contactScratch.reserve(64);
    events.reserve(64);
  }

  // The state vectors are declared after `world` and so are destroyed before it; everything must
  // be out of Bullet by then. Joints go first because constraints refer to bodies. Clearing the
  // components' pointers keeps their later destructors from calling a world that is gone.
  ~Impl() {
    for (auto& j : joints) {
      if (j->constraint) world.removeConstraint(j->constraint.get());
      j->joint->state_ = nullptr;
      j->joint->world_ = nullptr;
    }
    for (auto& b : bodies) {
      if (b->inWorld) world.removeRigidBody(b->body.get());
      b->rb->state_ = nullptr;
      b->rb->world_ = nullptr;
    }
    for (auto& c : colliders) {
      if (c->object) world.removeCollisionObject(c->object.get());
      c->collider->state_ = nullptr;
      c->collider->world_ = nullptr;
    }
  }

  PhysicsWorld& owner;
  // Members are built from the top down, and `world` takes the addresses of the four helpers above
  // it, so this order must stay.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Spheres on boxes (balls on decks, shot on crates) without the general convex solver.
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
  // Result of the latest TestOverlap(); the next call overwrites it.
  OverlapTest overlapTest;

  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<JointState>> joints;
  // The dirty flag keeps a state from being listed twice. These are bare pointers, so Remove()
  // must take a state out before freeing it.
  std::vector<ColliderState*> dirtyColliders;
  std::vector<BodyState*> dirtyBodies;
  bool structureDirty = false;

  std::string layerNames[Physics::kLayerCount];
  uint32_t layerMatrix[Physics::kLayerCount];  // bit b of [a]: layers a and b collide
  Vec3 gravity{0, -9.81f, 0};

  // The first of each two is last step's sorted result, the second a work list; swapping them
  // reuses both allocations.
  std::vector<TriggerPair> triggerPairs, triggerScratch;
  std::vector<ContactPair> contactPairs, contactScratch;
  std::vector<Event> events;

  // ------------------------------------------------------------ filtering

  bool LayersCollide(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }

  // Statics never meet statics; a body's colliders never meet each other; solids need a
  // dynamic body on one side; triggers need a body (kinematic or dynamic) on one side.
  bool PairAllowed(const ProxyInfo& a, const ProxyInfo& b) const {
    if (a.solidless || b.solidless) return false;
    // A trigger under a body carries that body's motion and so passes here against static
    // colliders; a trigger with no body is static itself.
    if (a.motion == Motion::Static && b.motion == Motion::Static) return false;
    if (a.body && a.body == b.body) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    if (!a.trigger && !b.trigger) return a.motion == Motion::Dynamic || b.motion == Motion::Dynamic;
    return true;
  }

  // The collider a contact on `info`'s object belongs to; `index` is the child shape's.
  static ColliderState* Resolve(const ProxyInfo& info, int index) {
    // A body with one solid may use that shape directly, without a compound. The index is then not
    // a child index, so the first solid is the answer. Otherwise `solids` matches the compound's
    // children, because RebuildBody() adds them in list order.
    if (!info.isBody) return info.collider;
    const auto& solids = info.body->solids;
    if (solids.empty()) return nullptr;
    if (info.body->compound && index >= 0 && static_cast<size_t>(index) < solids.size())
      return solids[static_cast<size_t>(index)];
    return solids[0];
  }

  // ------------------------------------------------------------ structure

  void MarkDirty(ColliderState* s) {
    structureDirty = true;
    if (s->dirty) return;
    s->dirty = true;
    dirtyColliders.push_back(s);
  }

  void RemoveBodyFromWorld(BodyState& b) {
    if (!b.inWorld) return;
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
  }

  // Takes the body out of Bullet at once, not at the next flush, because the caller may be about
  // to free a shape it points to. Until RebuildBody() puts it back, inWorld is false and the
  // syncs, joints and write-back pass over it. The btRigidBody itself stays, and its velocities
  // with it.
  void MarkBodyDirty(BodyState* b) {
    structureDirty = true;
    RemoveBodyFromWorld(*b);
    if (b->dirty) return;
    b->dirty = true;
    dirtyBodies.push_back(b);
  }

  // Pair records survive this, so pairs that new layer rules forbid still get their exit calls
  // after the next step.
  void MarkAllDirty() {
    for (auto& c : colliders) MarkDirty(c.get());
    for (auto& b : bodies) MarkBodyDirty(b.get());
  }

  // Finds the nearest body upwards that is registered with this world. A Rigidbody without a state
  // is passed over, so the collider goes to a body higher up or becomes static.
  BodyState* FindBody(const Transform& from) const {
    for (const Transform* t = &from; t; t = t->parent()) {
      Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
      if (rb && rb->state_ && rb->world_ == &owner) return rb->state_;
    }
    return nullptr;
  }

  // Takes the collider out of the Bullet world and off its body, keeping its pair records.
  void Detach(ColliderState& s) {
    if (s.object) {
      world.removeCollisionObject(s.object.get());
      s.object.reset();
    }
    if (BodyState* b = s.body) {
      std::erase(b->triggers, &s);
      // Only solids are part of the body's shape, so losing a trigger leaves the body alone. The
      // body leaves the world here, before the shape is freed below.
      if (std::find(b->solids.begin(), b->solids.end(), &s) != b->solids.end()) {
        std::erase(b->solids, &s);
        MarkBodyDirty(b);
      }
      s.body = nullptr;
    }
    s.child = -1;
    s.info.body = nullptr;
    // The shape goes first: a triangle mesh shape reads from meshArray, which points into the two
    // lists.
    s.shape.reset();
    s.meshArray.reset();
    s.meshVertices.clear();
    s.meshIndices.clear();
  }

  // Bakes the object's scale into the shape, as the poses given to Bullet carry none. Returns null
  // for a mesh that cannot be used. Boxes, spheres and capsules get a minimum size of 1e-4, so a
  // zero size still gives a valid shape.
  std::unique_ptr<btCollisionShape> BuildShape(ColliderState& s, const ColliderShape& d, const Vec3& scale,
                                               bool onDynamicBody) {
    switch (d.kind) {
      case ColliderShape::Kind::Box: {
        Vec3 h = glm::max(glm::abs(d.dimensions * scale) * 0.5f, Vec3(1e-4f));
        auto box = std::make_unique<btBoxShape>(ToBt(h));
        box->setMargin(SafeMargin(box->getMargin(), std::min({h.x, h.y, h.z})));
        return box;
      }
      case ColliderShape::Kind::Sphere: {
        // A sphere cannot be stretched, so the largest scale counts: radius 0.5 at scale (1, 3, 2)
        // gives 1.5.
        float r = std::max(std::fabs(d.dimensions.x) * std::max({scale.x, scale.y, scale.z}), 1e-4f);
        return std::make_unique<btSphereShape>(r);
      }
      case ColliderShape::Kind::Capsule: {
        int axis = std::clamp(d.axis, 0, 2);
        float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float r = std::max(std::fabs(d.dimensions.x) * radial, 1e-4f);
        // Bullet wants the length without the caps. Radius 0.5 and height 2 leave 2 - 1 = 1; a
        // height below the diameter gives 0, which is a sphere.
        float cylinder = std::max(0.0f, std::fabs(d.dimensions.y) * scale[axis] - 2 * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
      }
      case ColliderShape::Kind::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(*s.collider);
        // Whole triangles only: 7 indices make 2 triangles and the last index is not read.
        size_t triangleCount = mesh.triangles.size() / 3;
        if (mesh.vertices.empty() || triangleCount == 0) return nullptr;
        // Bullet does not check indices when it reads vertices, so a single bad one rejects the
        // whole mesh.
        for (size_t i = 0; i < triangleCount * 3; ++i) {
          if (mesh.triangles[i] < 0 || static_cast<size_t>(mesh.triangles[i]) >= mesh.vertices.size()) {
            LogError(s.collider->gameObject().Path() + ": MeshCollider triangle index " +
                     std::to_string(mesh.triangles[i]) + " is out of range");
            return nullptr;
          }
        }
        if (d.convex || onDynamicBody) {
          auto hull = std::make_unique<btConvexHullShape>();
          for (const Vec3& v : mesh.vertices) hull->addPoint(ToBt(v * scale), false);
          hull->recalcLocalAabb();
          hull->optimizeConvexHull();
          hull->setMargin(0.005f);
          return hull;
        }
        s.meshVertices.resize(mesh.vertices.size() * 3);
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
          Vec3 v = mesh.vertices[i] * scale;
          s.meshVertices[i * 3] = v.x;
          s.meshVertices[i * 3 + 1] = v.y;
          s.meshVertices[i * 3 + 2] = v.z;
        }
        s.meshIndices.assign(mesh.triangles.begin(),
                             mesh.triangles.begin() + static_cast<ptrdiff_t>(triangleCount * 3));
        // Holds pointers, not copies: the two lists must not be resized while this shape lives.
        s.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(triangleCount), s.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(mesh.vertices.size()), s.meshVertices.data(),
            static_cast<int>(3 * sizeof(btScalar)));
        return std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true);
      }
    }
    return nullptr;
  }

  void AddOwnObject(ColliderState& s) {
    btCollisionObject& o = *s.object;
    // The mask lets everything through because Filter makes the decision; the group is what Filter
    // and the trigger passes read.
    world.addCollisionObject(&o, GroupOf(s.info.motion, s.info.trigger), -1);
  }

  // Starts from a detached state, finds the body and builds the shape. A solid under a body then
  // joins its solids list and leaves the rest to RebuildBody(); a static collider or a trigger
  // gets a Bullet object of its own.
  void RebuildCollider(ColliderState& s) {
    Detach(s);
    s.dirty = false;
    Collider& c = *s.collider;
    BodyState* b = FindBody(*s.transform);
    const Mat4& m = s.transform->localToWorldMatrix();
    ColliderShape desc = c.shape();
    Vec3 scale = ColumnScale(m);
    // Recorded before the shape is built, so SyncColliders() does not retry and log a failed mesh
    // until its description, parent or trigger flag changes.
    s.built = desc;
    s.builtScale = scale;
    s.builtCenter = c.center;
    s.builtTrigger = c.isTrigger;
    s.builtLayer = c.gameObject().layer;
    s.parent = s.transform->parent();
    s.lastWorld = m;
    s.info = ProxyInfo{};
    s.info.collider = &s;
    s.info.trigger = c.isTrigger;
    s.info.layer = s.builtLayer;
    s.info.body = b;
    s.info.motion = !b ? Motion::Static : b->rb->isKinematic ? Motion::Kinematic : Motion::Dynamic;
    // Bullet's triangle mesh shape is meant for objects that are not dynamic, so a solid mesh on a
    // dynamic body becomes a hull. A trigger is not part of the body and may keep its triangles.
    s.shape = BuildShape(s, desc, scale, b && !b->rb->isKinematic && !c.isTrigger);
    if (!s.shape) return;  // nothing to collide with until the shape is fixed
    // Set only once a shape exists, so a non-null s.body means the collider is built onto it.
    s.body = b;
    if (b && !c.isTrigger) {
      b->solids.push_back(&s);
      MarkBodyDirty(b);
      return;
    }
    s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    o.setWorldTransform(ShapePose(*s.transform, m, c.center));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Bullet refreshes the bounds of active objects every step; these move only when their
    // transform does, and then they are refreshed by hand.
    o.setActivationState(ISLAND_SLEEPING);
    // Must come before the object is added: adding can form pairs, and Filter reads this pointer.
    o.setUserPointer(&s.info);
    AddOwnObject(s);
    if (b) b->triggers.push_back(&s);
  }

  // Copies the component's settings into Bullet and into `b`, where SettingsChanged() compares
  // them later. The body's shape must be set already, since inertia and the sweep radius are taken
  // from it.
  void ApplySettings(BodyState& b, float dt) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    b.kinematic = rb.isKinematic;
    b.useGravity = rb.useGravity;
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.dampingDt = dt;
    b.constraints = rb.constraints;
    b.continuous = rb.collisionDetectionMode == CollisionDetectionMode::Continuous;
    b.info.motion = b.kinematic ? Motion::Kinematic : Motion::Dynamic;

    // Zero mass means static to Bullet, so a dynamic body gets at least a tiny one.
    float mass = std::max(rb.mass, 1e-7f);
    if (b.kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      // Mass 0 marks a Bullet body static; a kinematic one must stay in the moving set so
      // its velocity is derived from its moves.
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      // Used when there are no solids to take inertia from: mass 5 gives 0.5 on each axis.
      btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
      if (!b.solids.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(mass, inertia);
      // Left over from a kinematic phase, this state would keep the body awake for good;
      // setActivationState() does not leave it, so the change is forced.
      if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
    }
    body.updateInertiaTensor();
    int k = b.constraints;
    using namespace RigidbodyConstraints;
    body.setLinearFactor(btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1,
                                   (k & FreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1,
                                    (k & FreezeRotationZ) ? 0 : 1));
    // Gravity is set for each body on the next line, so Bullet must not put the world's value back
    // when the body is added.
    body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    // Bullet scales velocity by (1 - d)^dt; pick d so a step scales it by 1 - drag·dt.
    auto damping = [dt](float drag) {
      if (dt <= 0 || drag <= 0) return 0.0f;
      // With drag 1 and dt 0.02, keep is 0.98 and d = 1 - 0.98^50 = 0.636; Bullet's 0.364^0.02 is
      // 0.98 again. At that dt a drag of 50 or more makes keep 0, a full stop in one step.
      float keep = std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
      return 1.0f - std::pow(keep, 1.0f / dt);
    };
    body.setDamping(damping(b.drag), damping(b.angularDrag));
    body.setSleepingThresholds(0.1f, 0.1f);
    // Bullet sweeps the body when a step moves it by more than half its bounding radius: 0.2 for a
    // radius of 0.4. A threshold of 0 turns this off.
    if (b.continuous && !b.solids.empty()) {
      btVector3 c;
      btScalar r;
      body.getCollisionShape()->getBoundingSphere(c, r);
      body.setCcdMotionThreshold(r * 0.5f);
      body.setCcdSweptSphereRadius(r * 0.5f);
    } else {
      body.setCcdMotionThreshold(0);
      body.setCcdSweptSphereRadius(0);
    }
  }

  // isKinematic and the layer are not compared here because SyncBodies() rebuilds the body for
  // those. A dt of 0, from a query, leaves damping out of the comparison.
  bool SettingsChanged(const BodyState& b, float dt) const {
    const Rigidbody& rb = *b.rb;
    return rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag ||
           rb.useGravity != b.useGravity || rb.constraints != b.constraints ||
           (rb.collisionDetectionMode == CollisionDetectionMode::Continuous) != b.continuous ||
           (dt > 0 && dt != b.dampingDt);
  }

  // Puts a body back into Bullet with a shape made from its solids' current poses. Flush()
  // rebuilds the dirty colliders before this, so the entries in `solids` have their shapes.
  void RebuildBody(BodyState& b) {
    RemoveBodyFromWorld(b);
    b.dirty = false;
    btRigidBody& body = *b.body;
    const Mat4& m = b.transform->localToWorldMatrix();
    btTransform pose = BodyPose(*b.transform, m);
    btTransform inverse = pose.inverse();
    for (size_t i = 0; i < b.solids.size(); ++i) {
      ColliderState& s = *b.solids[i];
      s.child = static_cast<int>(i);
      // The body's inverse pose turns world space into body space: with the body at x = 5 and the
      // shape at x = 7, both unrotated, the offset is 2.
      s.rel = inverse * ShapePose(*s.transform, s.transform->localToWorldMatrix(), s.collider->center);
    }
    btCollisionShape* shape = &emptyShape;
    std::unique_ptr<btCompoundShape> compound;
    // One solid sitting exactly on the body needs no compound. SyncColliders() asks for a rebuild
    // if it later moves off that place.
    if (b.solids.size() == 1 && IsIdentity(b.solids[0]->rel)) {
      shape = b.solids[0]->shape.get();
    } else if (!b.solids.empty()) {
      compound = std::make_unique<btCompoundShape>(b.solids.size() > 8, static_cast<int>(b.solids.size()));
      for (ColliderState* s : b.solids) compound->addChildShape(s->rel, s->shape.get());
      shape = compound.get();
    }
    // The body gets its new shape before the next line frees the old compound.
    body.setCollisionShape(shape);
    b.compound = std::move(compound);
    b.layer = b.rb->gameObject().layer;
    b.info.isBody = true;
    b.info.body = &b;
    b.info.layer = b.layer;
    b.info.solidless = b.solids.empty();
    // Needs the shape set above, and sets info.motion, which GroupOf() and Filter read when the
    // body is added below.
    ApplySettings(b, Time::fixedDeltaTime());
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.lastWorld = m;
    world.addRigidBody(&body, GroupOf(b.info.motion, false), -1);
    b.inWorld = true;
    if (!b.kinematic) body.activate(true);
    // Attached triggers take the body's motion for pairing: re-enter them when it changed.
    for (ColliderState* t : b.triggers) {
      if (t->info.motion == b.info.motion && t->info.body == &b) continue;
      t->info.motion = b.info.motion;
      t->info.body = &b;
      if (t->object) {
        world.removeCollisionObject(t->object.get());
        AddOwnObject(*t);
      }
    }
  }

  // Brings Bullet up to date with the structural changes. Colliders go first, because rebuilding
  // one changes its body's solids and may add to dirtyBodies; bodies come next; joints go last,
  // because BuildJoint() needs their bodies in the world.
  void Flush() {
    if (!structureDirty) return;
    structureDirty = false;
    for (size_t i = 0; i < dirtyColliders.size(); ++i) RebuildCollider(*dirtyColliders[i]);
    dirtyColliders.clear();
    for (size_t i = 0; i < dirtyBodies.size(); ++i) RebuildBody(*dirtyBodies[i]);
    dirtyBodies.clear();
    for (auto& j : joints)
      if (!j->constraint) BuildJoint(*j);
  }

  // ------------------------------------------------------------ joints

  void BuildJoint(JointState& js) {
    Joint& j = *js.joint;
    Rigidbody* own = j.GetComponent<Rigidbody>();
    // A joint whose bodies are not ready stays without a constraint, and a later flush tries
    // again.
    if (!own || !own->state_ || !own->state_->inWorld) return;
    BodyState* a = own->state_;
    BodyState* b = nullptr;
    if (Rigidbody* other = j.connectedBody.Get()) {
      if (!other->state_ || !other->state_->inWorld || other->state_ == a) return;
      b = other->state_;
    }
    const Transform& t = *a->transform;
    Vec3 anchor = t.TransformPoint(j.anchor);
    Vec3 axis = t.TransformDirection(j.axis);
    axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
    Vec3 swing = t.TransformDirection(Vec3(0, 1, 0));
    if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) swing = t.TransformDirection(cj->swingAxis);
    // Removes the part of swing that lies along the axis: axis (1, 0, 0) and swing (1, 1, 0) give
    // (0, 1, 0).
    swing -= axis * glm::dot(axis, swing);
    // Swing ran along the axis, as with a vertical axis and the default (0, 1, 0). A world axis
    // well away from the joint's is used instead, in that case (1, 0, 0).
    if (glm::length(swing) < 1e-4f) {
      swing = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
      swing = glm::normalize(swing - axis * glm::dot(axis, swing));
    } else {
      swing = glm::normalize(swing);
    }
    Vec3 third = glm::cross(axis, swing);
    // Bullet's hinge turns about the frame's z axis, its cone-twist twists about x.
    btMatrix3x3 basis;
    if (dynamic_cast<HingeJoint*>(&j)) {
      // setValue() takes rows, so the columns, which are the frame's axes, are swing, third and
      // axis. Their order keeps the frame right-handed: swing x third = axis.
      basis.setValue(swing.x, third.x, axis.x, swing.y, third.y, axis.y, swing.z, third.z, axis.z);
    } else {
      basis.setValue(axis.x, swing.x, third.x, axis.y, swing.y, third.y, axis.z, swing.z, third.z);
    }
    btTransform frame(basis, ToBt(anchor));
    // One world frame is expressed in the space of each body, so the joint has no error at the
    // poses they have now, and these become the rest pose. The fixed body stands at the origin, so
    // it takes the world frame unchanged.
    btTransform frameA = a->body->getWorldTransform().inverse() * frame;
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
    btTransform frameB = b ? b->body->getWorldTransform().inverse() * frame : frame;
    std::unique_ptr<btTypedConstraint> c;
    if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
      auto h = std::make_unique<btHingeConstraint>(*a->body, bodyB, frameA, frameB, false);
      if (hinge->useLimits) h->setLimit(hinge->minAngle * mathf::kDeg2Rad, hinge->maxAngle * mathf::kDeg2Rad);
      c = std::move(h);
    } else if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
      auto ct = std::make_unique<btConeTwistConstraint>(*a->body, bodyB, frameA, frameB);
      ct->setLimit(cj->swing1Limit * mathf::kDeg2Rad, cj->swing2Limit * mathf::kDeg2Rad,
                   cj->twistLimit * mathf::kDeg2Rad);
      c = std::move(ct);
    } else {
      c = std::make_unique<btFixedConstraint>(*a->body, bodyB, frameA, frameB);
    }
    world.addConstraint(c.get(), !j.enableCollision);
    js.constraint = std::move(c);
    js.a = a;
    js.b = b;
    a->body->activate(true);
    if (b) b->body->activate(true);
  }

  void DropConstraint(JointState& js) {
    if (!js.constraint) return;
    // Bodies held still may be asleep; let them fall now.
    js.constraint->getRigidBodyA().activate(true);
    js.constraint->getRigidBodyB().activate(true);
    world.removeConstraint(js.constraint.get());
    js.constraint.reset();
    js.a = js.b = nullptr;
    structureDirty = true;  // retried at the next flush
  }

  // A joint to the world has a null b, so a null argument must not match it.
  void DropJointsOf(const BodyState* b) {
    for (auto& j : joints)
      if (j->a == b || (b && j->b == b)) DropConstraint(*j);
  }

  // ------------------------------------------------------------ following transforms

  // Inside a step Bullet refreshes the bounds of awake bodies itself; queries between steps
  // need them at once.
  void Teleport(BodyState& b, const btTransform& pose, bool step) {
    b.body->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the gap between these two poses; setting
    // both leaves no gap.
    b.body->setInterpolationWorldTransform(pose);
    if (!b.kinematic) b.body->activate(true);
    if (!step) world.updateSingleAabb(b.body.get());
  }

  // A kinematic body sweeps to a move target: Bullet derives its velocity from the move, so
  // it pushes what is in its way.
  void SweepKinematic(BodyState& b, const btTransform& pose) { b.body->setWorldTransform(pose); }

  // Sums the four force modes into one velocity change. With mass 2 and dt 0.02, a value of 10
  // adds 0.1 as a force, 5 as an impulse, 0.2 as an acceleration and 10 as a velocity change. The
  // sums are then cleared, so a force lasts one step. With nothing pending it returns early and a
  // sleeping body stays asleep.
  void ApplyForces(BodyState& b, float dt) {
    Rigidbody& rb = *b.rb;
    if (!rb.hasForces_) return;
    btRigidBody& body = *b.body;
    float invMass = body.getInvMass();
    Vec3 dv = (rb.force_ * dt + rb.impulse_) * invMass + rb.acceleration_ * dt + rb.velocityChange_;
    body.setLinearVelocity(body.getLinearVelocity() + ToBt(dv) * body.getLinearFactor());
    btVector3 dw = body.getInvInertiaTensorWorld() * ToBt(rb.torque_ * dt + rb.angularImpulse_) +
                   ToBt(rb.angularAcceleration_ * dt + rb.angularVelocityChange_);
    body.setAngularVelocity(body.getAngularVelocity() + dw * body.getAngularFactor());
    body.activate(true);
    ClearForces(rb);
  }

  static void ClearForces(Rigidbody& rb) {
    rb.force_ = rb.acceleration_ = rb.impulse_ = rb.velocityChange_ = Vec3(0);
    rb.torque_ = rb.angularAcceleration_ = rb.angularImpulse_ = rb.angularVelocityChange_ = Vec3(0);
    rb.hasForces_ = false;
  }

  // Shortens a velocity over its limit but keeps its direction: 30 with a limit of 10 is scaled by
  // 1/3. A negative limit counts as 0. The strict comparison keeps a zero length out of the
  // division.
  static void ClampVelocity(BodyState& b) {
    btRigidBody& body = *b.body;
    float maxV = std::max(b.rb->maxLinearVelocity, 0.0f);
    btVector3 v = body.getLinearVelocity();
    if (v.length2() > maxV * maxV) body.setLinearVelocity(v * (maxV / v.length()));
    float maxW = std::max(b.rb->maxAngularVelocity, 0.0f);
    btVector3 w = body.getAngularVelocity();
    if (w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
  }

  // Copies what changed on the components into Bullet. Queries call it with `step` false: settings
  // and moved transforms go in, while forces and move targets wait for the next step.
  void SyncBodies(bool step, float dt) {
    for (auto& bp : bodies) {
      BodyState& b = *bp;
      if (!b.inWorld) continue;
      Rigidbody& rb = *b.rb;
      // Both decide how the body is paired, so it has to be added again; the flush after this sync
      // does that.
      if (rb.isKinematic != b.kinematic || rb.gameObject().layer != b.layer) {
        MarkBodyDirty(&b);
        continue;
      }
      if (SettingsChanged(b, step ? dt : 0)) ApplySettings(b, step ? dt : b.dampingDt);
      const Mat4& m = b.transform->localToWorldMatrix();
      // WriteBack() stores the matrix it caused in lastWorld, so the simulation's own moves do not
      // count as moves here.
      bool moved = !SameMatrix(m, b.lastWorld);
      if (moved) {
        b.lastWorld = m;
        // Moved through its transform (an animation, the anchor carrying its hierarchy): a
        // teleport, which gives a kinematic body no velocity to push with.
        Teleport(b, BodyPose(*b.transform, m), step);
      }
      if (!step) continue;
      if (rb.movePosition_ || rb.moveRotation_) {
        // Starts from the current pose, so a target for position alone keeps the rotation.
        btTransform target = b.body->getWorldTransform();
        if (rb.movePosition_) target.setOrigin(ToBt(rb.moveTargetPosition_));
        if (rb.moveRotation_) target.setRotation(ToBt(glm::normalize(rb.moveTargetRotation_)));
        rb.movePosition_ = rb.moveRotation_ = false;
        if (b.kinematic) {
          SweepKinematic(b, target);
        } else {
          Teleport(b, target, step);
        }
        b.writeBack = true;
      }
      if (b.kinematic) {
        // Dropped so that pushes on a kinematic body do not add up and go off when it turns
        // dynamic.
        ClearForces(rb);
        continue;
      }
      ApplyForces(b, dt);
      ClampVelocity(b);
      // Kept because the solver is about to change the velocity, and contact events report the
      // speed of approach.
      b.preStepVelocity = FromBt(b.body->getLinearVelocity());
    }
  }

  // Finds colliders that differ from what was built and does the least that will serve: move the
  // object, shift a child shape, or mark for a rebuild. Colliders already dirty are skipped
  // because the flush reads them anew.
  void SyncColliders() {
    for (auto& sp : colliders) {
      ColliderState& s = *sp;
      if (s.dirty) continue;
      Collider& c = *s.collider;
      if (c.isTrigger != s.builtTrigger || c.shape() != s.built || s.transform->parent() != s.parent) {
        MarkDirty(&s);
        continue;
      }
      if (!s.shape) continue;
      // A solid is paired by its body's layer, so only a collider with its own object needs a
      // rebuild for this.
      if (s.object && c.gameObject().layer != s.builtLayer) {
        MarkDirty(&s);
        continue;
      }
      const Mat4& m = s.transform->localToWorldMatrix();
      bool centerMoved = c.center != s.builtCenter;
      if (!centerMoved && SameMatrix(m, s.lastWorld)) continue;
      if (!SameScale(ColumnScale(m), s.builtScale)) {
        MarkDirty(&s);
        continue;
      }
      s.lastWorld = m;
      s.builtCenter = c.center;
      if (s.object) {
        s.object->setWorldTransform(ShapePose(*s.transform, m, c.center));
        world.updateSingleAabb(s.object.get());
      } else if (s.body && s.body->inWorld) {
        BodyState& b = *s.body;
        // A solid on the body's own object keeps its place in the body unless its center moves.
        if (s.transform == b.transform && !centerMoved) continue;
        btTransform rel = BodyPose(*b.transform, b.transform->localToWorldMatrix()).inverse() *
                          ShapePose(*s.transform, m, c.center);
        // A child carried by its body gets a new world matrix while its place in the body changes
        // only by rounding. Without this test it would keep waking the body.
        if (SamePose(rel, s.rel)) continue;
        s.rel = rel;
        // The lone shape was used without an offset; an offset needs a compound, which only a
        // rebuild makes.
        if (!b.compound) {
          MarkBodyDirty(&b);
          continue;
        }
        b.compound->updateChildTransform(s.child, rel, true);
        if (!b.kinematic) b.body->activate(true);
      }
    }
  }

  // Refreshes an object's broadphase bounds after the step only when it left them: bounds
  // that still hold it give a superset of its pairs, which the exact tests then narrow.
  void RefreshBoundsIfOutside(btCollisionObject& o) {
    btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy) return;
    btVector3 mn, mx;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
    const btVector3& pmn = proxy->m_aabbMin;
    const btVector3& pmx = proxy->m_aabbMax;
    if (mn.x() >= pmn.x() && mn.y() >= pmn.y() && mn.z() >= pmn.z() && mx.x() <= pmx.x() &&
        mx.y() <= pmx.y() && mx.z() <= pmx.z())
      return;
    world.updateSingleAabb(&o);
  }

  // Runs after the body's transform was written. Solids on the same object take over its matrix,
  // so the next sync sees no move. Attached triggers are moved at once, because FindTriggerPairs()
  // tests them in this same step.
  void FollowBody(BodyState& b) {
    for (ColliderState* s : b.solids)
      if (s->transform == b.transform) s->lastWorld = b.lastWorld;
    for (ColliderState* t : b.triggers) {
      const Mat4& m = t->transform->localToWorldMatrix();
      if (SameMatrix(m, t->lastWorld) || !t->object) continue;
      t->lastWorld = m;
      t->object->setWorldTransform(ShapePose(*t->transform, m, t->builtCenter));
      RefreshBoundsIfOutside(*t->object);
    }
  }

  void WriteBack() {
    for (auto& bp : bodies) {
      BodyState& b = *bp;
      if (!b.inWorld) continue;
      btRigidBody& body = *b.body;
      // Kinematic bodies follow their transform, so they are written only after a move target;
      // sleeping dynamic ones have not moved.
      if (b.kinematic ? !b.writeBack : (!body.isActive() && !b.writeBack)) continue;
      b.writeBack = false;
      if (!b.kinematic) ClampVelocity(b);
      const btTransform& t = body.getWorldTransform();
      b.transform->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
      // Read back from the transform, so the bitwise comparison in SyncBodies() finds the same
      // matrix.
      b.lastWorld = b.transform->localToWorldMatrix();
      if (!b.kinematic) RefreshBoundsIfOutside(body);
      FollowBody(b);
    }
  }

  // ------------------------------------------------------------ contacts

  // Which parts of the two objects overlap, into overlapTest (indices as a contact reports them).
  void TestOverlap(btCollisionObject* oa, btCollisionObject* ob) {
    // Compares the convex parts of one object with those of the other. If either has a part the
    // exact test cannot take, or too many parts, Bullet's contact test fills the same result.
    // hitsA belongs to `oa` in both cases.
    overlapTest.Reset(oa);
    Part pa[kMaxPairHits], pb[kMaxPairHits];
    int na = PartsOf(*oa, pa), nb = PartsOf(*ob, pb);
    if (na < 0 || nb < 0) {
      world.contactPairTest(oa, ob, overlapTest);
      return;
    }
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nb && overlapTest.count < kMaxPairHits; ++j) {
        if (!ShapesOverlap(*pa[i].shape, pa[i].pose, *pb[j].shape, pb[j].pose)) continue;
        overlapTest.hitsA[overlapTest.count] = pa[i].index;
        overlapTest.hitsB[overlapTest.count] = pb[j].index;
        ++overlapTest.count;
      }
    }
  }

  // Tests broadphase pairs that involve a trigger, makes a sorted list of the colliders that
  // overlap, and merges it with last step's. Old keys 3, 5, 9 and new keys 5, 7 give: exit 3, 5
  // stays, enter 7, exit 9.
  void FindTriggerPairs() {
    triggerScratch.clear();
    btOverlappingPairCache* cache = world.getPairCache();
    int n = cache->getNumOverlappingPairs();
    btBroadphasePair* pairs = n > 0 ? cache->getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < n; ++i) {
      btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
      btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
      if (!((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kGroupTrigger)) continue;
      const ProxyInfo& a = InfoOf(p0);
      const ProxyInfo& b = InfoOf(p1);
      if (!a.trigger && !b.trigger) continue;
      if (!PairAllowed(a, b)) continue;
      // The cache drops pairs lazily: test the current bounds first.
      if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) continue;
      auto* oa = static_cast<btCollisionObject*>(p0->m_clientObject);
      auto* ob = static_cast<btCollisionObject*>(p1->m_clientObject);
      TestOverlap(oa, ob);
      for (int k = 0; k < overlapTest.count; ++k) {
        ColliderState* ca = Resolve(a, overlapTest.hitsA[k]);
        ColliderState* cb = Resolve(b, overlapTest.hitsB[k]);
        if (!ca || !cb || ca == cb) continue;
        if (ca->serial > cb->serial) std::swap(ca, cb);
        triggerScratch.push_back({PairKey(ca->serial, cb->serial), ca->collider, cb->collider});
      }
    }
    std::sort(triggerScratch.begin(), triggerScratch.end(),
              [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; });
    // A mesh can report several triangles that resolve to the same collider; left in, the repeats
    // would raise extra enter events.
    triggerScratch.erase(
        std::unique(triggerScratch.begin(), triggerScratch.end(),
                    [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
        triggerScratch.end());
    size_t i = 0, j = 0;
    while (i < triggerPairs.size() || j < triggerScratch.size()) {
      if (j == triggerScratch.size() ||
          (i < triggerPairs.size() && triggerPairs[i].key < triggerScratch[j].key)) {
        events.push_back(
            {EventKind::TriggerExit, triggerPairs[i].a, triggerPairs[i].b, Vec3(0), Vec3(0), Vec3(0)});
        ++i;
      } else if (i == triggerPairs.size() || triggerScratch[j].key < triggerPairs[i].key) {
        events.push_back(
            {EventKind::TriggerEnter, triggerScratch[j].a, triggerScratch[j].b, Vec3(0), Vec3(0), Vec3(0)});
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    std::swap(triggerPairs, triggerScratch);
  }

  // The solver has already changed a dynamic body's velocity when contacts are read, so the one
  // from before the step is used. A kinematic body's velocity was derived from its move during the
  // step.
  Vec3 VelocityOf(const ProxyInfo& info) const {
    if (!info.isBody) return Vec3(0);
    const BodyState& b = *info.body;
    return b.kinematic ? FromBt(b.body->getLinearVelocity()) : b.preStepVelocity;
  }

  static Vec3 CurrentVelocity(const Collider* c) {
    // Exit events have no contact to read, so they use the velocities after the step; a collider
    // that is gone counts as still.
    const ColliderState* s = c ? c->state_ : nullptr;
    return s && s->body ? FromBt(s->body->body->getLinearVelocity()) : Vec3(0);
  }

  // Reduces Bullet's manifolds to one contact for each pair of colliders, the deepest, and merges
  // the list with last step's as the trigger pass does.
  void FindContactPairs() {
    contactScratch.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      int points = m->getNumContacts();
      if (points == 0) continue;
      const ProxyInfo& a = InfoOf(m->getBody0());
      const ProxyInfo& b = InfoOf(m->getBody1());
      if (a.trigger || b.trigger) continue;
      int best = 0;
      for (int k = 1; k < points; ++k)
        if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
      const btManifoldPoint& pt = m->getContactPoint(best);
      ColliderState* ca = Resolve(a, pt.m_index0);
      ColliderState* cb = Resolve(b, pt.m_index1);
      if (!ca || !cb) continue;
      Vec3 normal = FromBt(pt.m_normalWorldOnB);  // from b towards a
      Vec3 va = VelocityOf(a), vb = VelocityOf(b);
      // Swapping the sides turns the pair round, so the normal and the velocities must change with
      // them.
      if (ca->serial > cb->serial) {
        std::swap(ca, cb);
        std::swap(va, vb);
        normal = -normal;
      }
      Vec3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      contactScratch.push_back({PairKey(ca->serial, cb->serial), ca->collider, cb->collider, pt.getDistance(),
                                point, normal, vb - va});
    }
    // The deepest contact of a key sorts first and is the one that unique() keeps.
    std::sort(contactScratch.begin(), contactScratch.end(), [](const ContactPair& x, const ContactPair& y) {
      return x.key != y.key ? x.key < y.key : x.distance < y.distance;
    });
    contactScratch.erase(
        std::unique(contactScratch.begin(), contactScratch.end(),
                    [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; }),
        contactScratch.end());
    // Merge with last step's pairs; a new pair only counts once its shapes are within the offset.
    size_t i = 0, j = 0, kept = 0;
    while (i < contactPairs.size() || j < contactScratch.size()) {
      if (j == contactScratch.size() ||
          (i < contactPairs.size() && contactPairs[i].key < contactScratch[j].key)) {
        const ContactPair& p = contactPairs[i];
        events.push_back({EventKind::CollisionExit, p.a, p.b, Vec3(0), Vec3(0),
                          CurrentVelocity(p.b.Get()) - CurrentVelocity(p.a.Get())});
        ++i;
      } else if (i == contactPairs.size() || contactScratch[j].key < contactPairs[i].key) {
        const ContactPair& p = contactScratch[j];
        // A new pair at 0.015 is not kept and is looked at afresh next step. At 0.008 it enters;
        // from then on its key is among the old pairs, so moving back to 0.015 does not end it.
        if (p.distance <= kContactOffset) {
          events.push_back({EventKind::CollisionEnter, p.a, p.b, p.point, p.normal, p.relativeVelocity});
          // Compacts in place: `kept` never passes j, so no unread entry is overwritten.
          contactScratch[kept++] = p;
        }
        ++j;
      } else {
        contactScratch[kept++] = contactScratch[j];
        ++i;
        ++j;
      }
    }
    contactScratch.resize(kept);
    std::swap(contactPairs, contactScratch);
  }

  // Calls the collider's object and then, if it is a different one, the object of its body, so
  // scripts on a body hear of its child colliders' contacts. An object that holds both is called
  // once.
  template <class F>
  static void Deliver(Collider& self, F&& f) {
    GameObject& g = self.gameObject();
    CallAll(g, f);
    Rigidbody* rb = self.attachedRigidbody();
    if (rb && &rb->gameObject() != &g) CallAll(rb->gameObject(), f);
  }

  // Sends the events kind by kind, exits before enters and triggers before collisions. Handlers
  // may add or remove physics components: that changes the pair lists and dirty lists, but not
  // `events`.
  void Dispatch() {
    static constexpr EventKind kOrder[] = {EventKind::TriggerExit, EventKind::TriggerEnter,
                                           EventKind::CollisionExit, EventKind::CollisionEnter};
    for (EventKind kind : kOrder) {
      for (size_t i = 0; i < events.size(); ++i) {
        const Event e = events[i];
        if (e.kind != kind) continue;
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        // An earlier handler may have destroyed either side.
        if (!a || !b) continue;
        switch (kind) {
          case EventKind::TriggerEnter:
            Deliver(*a, [b](Component& c) { c.OnTriggerEnter(*b); });
            Deliver(*b, [a](Component& c) { c.OnTriggerEnter(*a); });
            break;
          case EventKind::TriggerExit:
            Deliver(*a, [b](Component& c) { c.OnTriggerExit(*b); });
            Deliver(*b, [a](Component& c) { c.OnTriggerExit(*a); });
            break;
          case EventKind::CollisionEnter:
          case EventKind::CollisionExit: {
            Collision seenByA{b, e.point, e.normal, e.relativeVelocity};
            // Each side sees the normal pointing at itself and the other's velocity relative to
            // its own, so B's copy has both negated.
            Collision seenByB{a, e.point, -e.normal, -e.relativeVelocity};
            bool enter = kind == EventKind::CollisionEnter;
            Deliver(*a,
                    [&](Component& c) { enter ? c.OnCollisionEnter(seenByA) : c.OnCollisionExit(seenByA); });
            Deliver(*b,
                    [&](Component& c) { enter ? c.OnCollisionEnter(seenByB) : c.OnCollisionExit(seenByB); });
            break;
          }
        }
      }
    }
    events.clear();
  }

  // Forgets a removed collider's pairs without raising exit events. If it is enabled again while
  // still touching, it enters anew.
  void DropPairs(uint32_t serial) {
    std::erase_if(triggerPairs, [serial](const TriggerPair& p) {
      return p.a.serial() == serial || p.b.serial() == serial;
    });
    std::erase_if(contactPairs, [serial](const ContactPair& p) {
      return p.a.serial() == serial || p.b.serial() == serial;
    });
  }

  // ------------------------------------------------------------ queries

  bool HitsTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && owner.queriesHitTriggers());
  }

  // The first flush builds what is new, as the syncs pass over bodies not in the world; the second
  // rebuilds what the syncs marked.
  void PrepareQuery() {
    Flush();
    if (owner.autoSyncTransforms()) {
      SyncBodies(false, 0);
      SyncColliders();
      Flush();
    }
  }

  // Whether a collider found by a query passes its mask and trigger rule.
  static bool Accepts(const ColliderState& s, uint32_t mask, bool triggers) {
    if (s.builtTrigger && !triggers) return false;
    // An own object goes by the layer it was built with; a solid was not paired by its own layer,
    // so its object's current one is read.
    int layer = s.object ? s.builtLayer : s.collider->gameObject().layer;
    return (mask >> (layer & 31)) & 1u;
  }

  // Collects either the nearest hit or as many of the nearest as fit. Returning a smaller fraction
  // lets Bullet skip what lies farther; the list mode leaves the fraction alone so that farther
  // hits are still reported.
  struct RayCollector final : btCollisionWorld::RayResultCallback {
    RayCollector(uint32_t m, bool t, std::span<RaycastHit> out, bool closest, const btVector3& f,
                 const btVector3& to, float len)
        : mask(m), triggers(t), hits(out), closestOnly(closest), from(f), to_(to), length(len) {}
    uint32_t mask;
    bool triggers;
    std::span<RaycastHit> hits;
    bool closestOnly;
    btVector3 from, to_;
    float length;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const ProxyInfo& info = InfoOf(proxy);
      if (info.solidless) return false;
      if (info.isBody) return true;  // each child collider is checked on its hit
      return Accepts(*info.collider, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const ProxyInfo& info = InfoOf(r.m_collisionObject);
      int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* s = Resolve(info, index);
      if (!s || !Accepts(*s, mask, triggers)) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace
                        ? r.m_hitNormalLocal
                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (n.length2() > 0) n.normalize();
      RaycastHit hit{s->collider, FromBt(from.lerp(to_, r.m_hitFraction)), FromBt(n),
                     r.m_hitFraction * length};
      if (closestOnly) {
        if (count == 0 || hit.distance < hits[0].distance) {
          hits[0] = hit;
          count = 1;
          m_closestHitFraction = r.m_hitFraction;
          m_collisionObject = r.m_collisionObject;
        }
        return m_closestHitFraction;
      }
      // Keeps the nearest hits.size() hits, sorted by distance.
      int n0 = count;
      // With room for 2, distances 3 and 8 stored and a new hit at 5, the 8 is dropped and 5 lands
      // in slot 1. A hit at 9 would be refused here.
      if (n0 == static_cast<int>(hits.size())) {
        if (n0 == 0 || hit.distance >= hits[static_cast<size_t>(n0 - 1)].distance)
          return m_closestHitFraction;
        --n0;
      } else {
        ++count;
      }
      int at = n0;
      while (at > 0 && hits[static_cast<size_t>(at - 1)].distance > hit.distance) {
        hits[static_cast<size_t>(at)] = hits[static_cast<size_t>(at - 1)];
        --at;
      }
      hits[static_cast<size_t>(at)] = hit;
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;
    }
  };

  int Ray(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RaycastHit> hits,
          bool closest, uint32_t mask, QueryTriggerInteraction q) {
    if (hits.empty()) return 0;
    float len = glm::length(direction);
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(len > 0) || !(maxDistance > 0)) return 0;
    PrepareQuery();
    float distance = std::min(maxDistance, kMaxRayLength);
    btVector3 from = ToBt(origin);
    // `direction` need not have length 1: (0, 0, 2) with distance 10 ends 10 units away, not 20.
    btVector3 to = ToBt(origin + direction / len * distance);
    RayCollector cb(mask, HitsTriggers(q), hits, closest, from, to, distance);
    world.rayTest(from, to, cb);
    return cb.count;
  }

  // Called by the broadphase for objects whose bounds meet the query's. Runs the overlap test and
  // writes each accepted collider once, until `results` is full. A body's solids are filtered one
  // by one, as their layers can differ.
  struct OverlapCollector final : btBroadphaseAabbCallback {
    Impl* impl = nullptr;
    std::span<Collider*> results;
    uint32_t mask = 0;
    bool triggers = false;
    int count = 0;

    bool process(const btBroadphaseProxy* proxy) override {
      if (count == static_cast<int>(results.size())) return false;
      const ProxyInfo& info = InfoOf(proxy);
      if (info.solidless) return true;
      if (!info.isBody && !Accepts(*info.collider, mask, triggers)) return true;
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      impl->TestOverlap(&impl->queryObject, o);
      const OverlapTest& test = impl->overlapTest;
      for (int k = 0; k < test.count && count < static_cast<int>(results.size()); ++k) {
        ColliderState* s = Resolve(info, test.hitsB[k]);
        if (!s || !Accepts(*s, mask, triggers)) continue;
        auto written = results.first(static_cast<size_t>(count));
        if (std::find(written.begin(), written.end(), s->collider) != written.end()) continue;
        results[static_cast<size_t>(count++)] = s->collider;
      }
      return true;
    }
  };

  // queryObject only carries shape and pose for TestOverlap() and is not added to the world. It
  // still points to the shape after the call, which is why the shapes passed are members of Impl.
  int Overlap(btCollisionShape& shape, const btTransform& pose, std::span<Collider*> results, uint32_t mask,
              QueryTriggerInteraction q) {
    if (results.empty()) return 0;
    PrepareQuery();
    queryObject.setCollisionShape(&shape);
    queryObject.setWorldTransform(pose);
    btVector3 mn, mx;
    shape.getAabb(pose, mn, mx);
    OverlapCollector cb;
    cb.impl = this;
    cb.results = results;
    cb.mask = mask;
    cb.triggers = HitsTriggers(q);
    broadphase.aabbTest(mn, mx, cb);
    return cb.count;
  }
};

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() {
  // Comes before Impl is made, because Impl's Bullet members allocate in their constructors.
  detail::UseBulletMemoryPool();
  impl_ = std::make_unique<Impl>(*this);
}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnPhase(FramePhase phase) {
  if (phase == FramePhase::FixedStep) Simulate(Time::fixedDeltaTime());
}

// Runs one fixed step, in an order set by what each part reads. The first flush puts new bodies in
// the world so that their forces count in this step; the second rebuilds what the syncs marked.
// Write-back moves attached triggers along, so it precedes the trigger pass. Handlers run last,
// when the pair lists are complete.
void PhysicsWorld::Simulate(float dt) {
  if (!(dt > 0)) return;
  Impl& m = *impl_;
  m.Flush();
  // Removing a collider drops its pairs, so an empty world owes no exit events.
  if (m.colliders.empty() && m.bodies.empty()) return;
  m.SyncBodies(true, dt);
  m.SyncColliders();
  m.Flush();
  // With 0 as the substep limit, Bullet runs exactly one step of length dt.
  m.world.stepSimulation(dt, 0, dt);
  m.WriteBack();
  m.FindTriggerPairs();
  m.FindContactPairs();
  m.Dispatch();
}

void PhysicsWorld::SyncTransforms() {
  Impl& m = *impl_;
  m.Flush();
  m.SyncBodies(false, 0);
  m.SyncColliders();
  m.Flush();
}

void PhysicsWorld::Flush() {
  impl_->Flush();
}

int PhysicsWorld::NameToLayer(std::string_view name) const {
  // Unnamed layers hold "", so an empty name would match the first of them.
  if (name.empty()) return -1;
  for (int i = 0; i < Physics::kLayerCount; ++i)
    if (impl_->layerNames[i] == name) return i;
  return -1;
}

const std::string& PhysicsWorld::LayerToName(int layer) const {
  static const std::string kNone;
  return layer >= 0 && layer < Physics::kLayerCount ? impl_->layerNames[layer] : kNone;
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= Physics::kLayerCount) {
    LogError("layer " + std::to_string(layer) + " is out of range 0..31");
    return;
  }
  impl_->layerNames[layer] = std::move(name);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) {
    LogError("IgnoreLayerCollision: layers go from 0 to 31, got " + std::to_string(a) + " and " +
             std::to_string(b));
    return;
  }
  if (GetIgnoreLayerCollision(a, b) == ignore) return;
  uint32_t* matrix = impl_->layerMatrix;
  if (ignore) {
    // Both halves are kept equal because LayersCollide() looks at only one: for 3 and 5, bit 5 of
    // matrix[3] and bit 3 of matrix[5].
    matrix[a] &= ~(1u << b);
    matrix[b] &= ~(1u << a);
  } else {
    matrix[a] |= 1u << b;
    matrix[b] |= 1u << a;
  }
  // Existing pairs were filtered under the old matrix: pair everything again.
  impl_->MarkAllDirty();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return false;
  return !impl_->LayersCollide(a, b);
}

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
  return layer >= 0 && layer < Physics::kLayerCount ? impl_->layerMatrix[layer] : 0;
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

// Bodies ignore the world's gravity (see ApplySettings()), so each gets the new value itself and
// is woken, or a resting one would not react. A body with gravity off picks up the stored value
// when that setting is turned on.
void PhysicsWorld::SetGravity(const Vec3& g) {
  Impl& m = *impl_;
  m.gravity = g;
  m.world.setGravity(ToBt(g));
  for (auto& b : m.bodies) {
    if (!b->useGravity || b->kinematic) continue;
    b->body->setGravity(ToBt(g));
    b->body->activate(true);
  }
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                           uint32_t mask, QueryTriggerInteraction triggers) {
  // Ray() returns 0 for an empty span, so a place to write to is needed even when the caller wants
  // no details.
  RaycastHit local;
  RaycastHit& out = hit ? *hit : local;
  return impl_->Ray(origin, direction, maxDistance, std::span<RaycastHit>(&out, 1), true, mask, triggers) > 0;
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                             std::span<RaycastHit> hits, uint32_t mask, QueryTriggerInteraction triggers) {
  return impl_->Ray(origin, direction, maxDistance, hits, false, mask, triggers);
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results, uint32_t mask,
                                QueryTriggerInteraction triggers) {
  Impl& m = *impl_;
  // A zero or negative radius becomes a tiny sphere, much like a point test.
  m.querySphere.setUnscaledRadius(std::max(radius, 1e-4f));
  return m.Overlap(m.querySphere, btTransform(btQuaternion::getIdentity(), ToBt(center)), results, mask,
                   triggers);
}

int PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                             std::span<Collider*> results, uint32_t mask, QueryTriggerInteraction triggers) {
  Impl& m = *impl_;
  Vec3 h = glm::max(glm::abs(halfExtents), Vec3(1e-4f));
  m.queryBox.emplace(ToBt(h));
  m.queryBox->setMargin(SafeMargin(m.queryBox->getMargin(), std::min({h.x, h.y, h.z})));
  return m.Overlap(*m.queryBox, btTransform(ToBt(glm::normalize(orientation)), ToBt(center)), results, mask,
                   triggers);
}

int PhysicsWorld::colliderCount() const {
  return static_cast<int>(impl_->colliders.size());
}
int PhysicsWorld::bodyCount() const {
  return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::triggerPairCount() const {
  return static_cast<int>(impl_->triggerPairs.size());
}
int PhysicsWorld::contactPairCount() const {
  return static_cast<int>(impl_->contactPairs.size());
}

// Only records the collider and marks it; the shape is built at the next flush, so edits made
// before then cost one build. The state lives on the heap, so c.state_ stays valid when the list
// is reordered.
void PhysicsWorld::Add(Collider& c) {
  if (c.state_) return;
  Impl& m = *impl_;
  auto s = std::make_unique<ColliderState>();
  s->collider = &c;
  s->transform = &c.transform();
  s->serial = c.Serial();
  s->index = m.colliders.size();
  c.state_ = s.get();
  c.world_ = this;
  m.MarkDirty(s.get());
  m.colliders.push_back(std::move(s));
}

void PhysicsWorld::Remove(Collider& c) {
  ColliderState* s = c.state_;
  if (!s) return;
  Impl& m = *impl_;
  m.Detach(*s);
  m.DropPairs(s->serial);
  // A state left in this list would be read by the next flush after it was freed.
  if (s->dirty) std::erase(m.dirtyColliders, s);
  size_t i = s->index;
  // Fills the gap with the last entry: of five, removing index 1 moves entry 4 there, and its
  // stored index must follow.
  if (i + 1 != m.colliders.size()) {
    std::swap(m.colliders[i], m.colliders.back());
    m.colliders[i]->index = i;
  }
  m.colliders.pop_back();
  c.state_ = nullptr;
  c.world_ = nullptr;
}

namespace {
template <class F>
void ForSubtree(Transform& t, F&& f) {
  f(t.gameObject());
  for (Transform* child : t.children()) ForSubtree(*child, f);
}
}  // namespace

void PhysicsWorld::Add(Rigidbody& rb) {
  if (rb.state_) return;
  Impl& m = *impl_;
  auto b = std::make_unique<BodyState>();
  b->rb = &rb;
  b->transform = &rb.transform();
  b->index = m.bodies.size();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &m.emptyShape, btVector3(0.1f, 0.1f, 0.1f));
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(&b->info);
  // Velocities saved by Remove() carry over to the new Bullet body.
  b->body->setLinearVelocity(ToBt(rb.velocity_));
  b->body->setAngularVelocity(ToBt(rb.angularVelocity_));
  b->info.isBody = true;
  b->info.body = b.get();
  rb.state_ = b.get();
  rb.world_ = this;
  m.MarkBodyDirty(b.get());
  m.bodies.push_back(std::move(b));
  // Colliders below may now belong to this body.
  ForSubtree(rb.transform(), [&m](GameObject& g) {
    for (const auto& comp : g.components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->state_) m.MarkDirty(col->state_);
  });
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  BodyState* b = rb.state_;
  if (!b) return;
  Impl& m = *impl_;
  rb.velocity_ = FromBt(b->body->getLinearVelocity());
  rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
  // Constraints refer to the btRigidBody, so they go before it is taken out and freed.
  m.DropJointsOf(b);
  m.RemoveBodyFromWorld(*b);
  for (ColliderState* s : b->solids) {
    // Cleared now because the body is freed before the flush that rebuilds this collider, and
    // Detach() would follow the pointer.
    s->body = nullptr;
    s->info.body = nullptr;
    s->child = -1;
    m.MarkDirty(s);
  }
  for (ColliderState* s : b->triggers) {
    s->body = nullptr;
    s->info.body = nullptr;
    // The trigger's object stays in Bullet until that flush, so what Filter reads about it must be
    // right already.
    s->info.motion = Motion::Static;
    m.MarkDirty(s);
  }
  if (b->dirty) std::erase(m.dirtyBodies, b);
  size_t i = b->index;
  if (i + 1 != m.bodies.size()) {
    std::swap(m.bodies[i], m.bodies.back());
    m.bodies[i]->index = i;
  }
  m.bodies.pop_back();
  rb.state_ = nullptr;
  rb.world_ = nullptr;
}

// Only raises the flag; the constraint is made by a later flush that finds the bodies in the
// world.
void PhysicsWorld::Add(Joint& j) {
  if (j.state_) return;
  Impl& m = *impl_;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  s->index = m.joints.size();
  j.state_ = s.get();
  j.world_ = this;
  m.joints.push_back(std::move(s));
  m.structureDirty = true;
}

void PhysicsWorld::Remove(Joint& j) {
  JointState* s = j.state_;
  if (!s) return;
  Impl& m = *impl_;
  m.DropConstraint(*s);
  size_t i = s->index;
  if (i + 1 != m.joints.size()) {
    std::swap(m.joints[i], m.joints.back());
    m.joints[i]->index = i;
  }
  m.joints.pop_back();
  j.state_ = nullptr;
  j.world_ = nullptr;
}

// Uses the poses Bullet has, so a transform moved since the last step or sync does not show yet.
// The box is returned as center and full size: corners (0, 0, 0) and (2, 4, 2) give (1, 2, 1) and
// (2, 4, 2).
Bounds PhysicsWorld::ColliderBounds(const Collider& c) {
  Impl& m = *impl_;
  m.Flush();
  ColliderState* s = c.state_;
  if (!s || !s->shape) return {};
  btTransform pose;
  if (s->object) {
    pose = s->object->getWorldTransform();
  } else if (s->body) {
    pose = s->body->body->getWorldTransform() * s->rel;
  } else {
    return {};
  }
  btVector3 mn, mx;
  s->shape->getAabb(pose, mn, mx);
  return {FromBt((mn + mx) * 0.5f), FromBt(mx - mn)};
}

// Also null for a collider whose shape could not be built; Collider::attachedRigidbody() then
// searches the parents itself.
Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
  impl_->Flush();
  ColliderState* s = c.state_;
  return s && s->body ? s->body->rb : nullptr;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) {
  if (rb.state_) rb.state_->body->activate(true);
}

}  // namespace engine
