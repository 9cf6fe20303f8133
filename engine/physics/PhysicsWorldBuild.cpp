// PhysicsWorld, building: Bullet shapes, objects and bodies made from the components at a flush.
#include "engine/physics/PhysicsWorldImpl.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Turns components into Bullet shapes, collision objects and bodies, in two passes run by a flush.
// Marking a collider or body puts its state on a dirty list. The flush first rebuilds the
// colliders: a trigger, or a collider with no body above it, gets a collision object of its own,
// while a solid under a body only joins that body's list and marks the body dirty. The second pass
// then gathers each dirty body's solids into one shape, and joints without a constraint are built
// last.
bool IsIdentity(const btTransform& t) {
  return SamePose(t, btTransform::getIdentity());
}

// The trigger bit is added to the motion bit, so a kinematic trigger gets 4 | 8 = 12. The static
// test in Filter and the trigger test in FindTriggerPairs each read their own bit.
int GroupOf(Motion m, bool trigger) {
  int g = m == Motion::Dynamic ? kGroupDynamic : m == Motion::Kinematic ? kGroupKinematic : kGroupStatic;
  return trigger ? g | kGroupTrigger : g;
}

}  // namespace

void PhysicsWorld::Impl::MarkDirty(ColliderState* s) {
  structureDirty = true;
  // The flag keeps a state on the list once, however many times it is marked before the flush.
  if (s->dirty) return;
  s->dirty = true;
  dirtyColliders.push_back(s);
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::MarkBodyDirty(BodyState* b) {
  structureDirty = true;
  // The body leaves the world at once, not at the flush: Detach is about to free a shape that the
  // body or its compound still points to.
  RemoveBodyFromWorld(*b);
  if (b->dirty) return;
  b->dirty = true;
  dirtyBodies.push_back(b);
}

void PhysicsWorld::Impl::MarkAllDirty() {
  for (auto& c : colliders) MarkDirty(c.get());
  for (auto& b : bodies) MarkBodyDirty(b.get());
}

// Climbs from the transform itself to the root, so the nearest body wins. A Rigidbody without
// state, or in another world, is passed over and the search goes on above it.
BodyState* PhysicsWorld::Impl::FindBody(const Transform& from) const {
  for (const Transform* t = &from; t; t = t->parent()) {
    Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
    if (rb && rb->state_ && rb->world_ == &owner) return rb->state_;
  }
  return nullptr;
}

void PhysicsWorld::Impl::Detach(ColliderState& s) {
  if (s.object) {
    world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (BodyState* b = s.body) {
    std::erase(b->triggers, &s);
    // Only solids are part of the body's shape, so a trigger that leaves does not force the body
    // to be rebuilt.
    if (std::find(b->solids.begin(), b->solids.end(), &s) != b->solids.end()) {
      std::erase(b->solids, &s);
      MarkBodyDirty(b);
    }
    s.body = nullptr;
  }
  s.child = -1;
  s.info.body = nullptr;
  // Freed from the user down: the mesh shape reads meshArray, which points into the two vectors.
  s.shape.reset();
  s.meshArray.reset();
  s.meshVertices.clear();
  s.meshIndices.clear();
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::BuildShape(ColliderState& s, const ColliderShape& d,
                                                                 const Vec3& scale, bool onDynamicBody) {
  switch (d.kind) {
    case ColliderShape::Kind::Box: {
      // Dimensions are full sizes and Bullet takes half extents: size 2 at scale 3 gives 3. The
      // floor keeps a flat box from having a zero extent.
      Vec3 h = glm::max(glm::abs(d.dimensions * scale) * 0.5f, Vec3(1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      box->setMargin(SafeMargin(box->getMargin(), std::min({h.x, h.y, h.z})));
      return box;
    }
    case ColliderShape::Kind::Sphere: {
      float r = std::max(std::fabs(d.dimensions.x) * std::max({scale.x, scale.y, scale.z}), 1e-4f);
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Kind::Capsule: {
      int axis = std::clamp(d.axis, 0, 2);
      // The two axes across the capsule set its radius: for axis 1 they are 2 and 0, and the
      // larger scale is used.
      float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float r = std::max(std::fabs(d.dimensions.x) * radial, 1e-4f);
      // The height includes both caps, but Bullet wants the cylinder alone: height 2 with radius
      // 0.5 leaves 1. A height below the diameter gives 0, which is a sphere.
      float cylinder = std::max(0.0f, std::fabs(d.dimensions.y) * scale[axis] - 2 * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ColliderShape::Kind::Mesh: {
      const auto& mesh = static_cast<const MeshCollider&>(*s.collider);
      // Leftover indices are dropped: 7 indices make 2 triangles, and only the first 6 are checked
      // and copied.
      size_t triangleCount = mesh.triangles.size() / 3;
      if (mesh.vertices.empty() || triangleCount == 0) return nullptr;
      for (size_t i = 0; i < triangleCount * 3; ++i) {
        if (mesh.triangles[i] < 0 || static_cast<size_t>(mesh.triangles[i]) >= mesh.vertices.size()) {
          LogError(s.collider->gameObject().Path() + ": MeshCollider triangle index " +
                   std::to_string(mesh.triangles[i]) + " is out of range");
          return nullptr;
        }
      }
      // Bullet's triangle mesh shape is not meant for moving dynamic bodies, so there a hull
      // replaces it even when convex is off.
      if (d.convex || onDynamicBody) {
        auto convex = std::make_unique<btConvexHullShape>();
        for (const Vec3& v : mesh.vertices) convex->addPoint(ToBt(v * scale), false);
        convex->recalcLocalAabb();
        convex->optimizeConvexHull();
        convex->setMargin(0.005f);
        return convex;
      }
      // Bullet keeps pointers to these arrays instead of copying them, so they live in the state
      // and must not be resized while the shape exists.
      s.meshVertices.resize(mesh.vertices.size() * 3);
      for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vec3 v = mesh.vertices[i] * scale;
        s.meshVertices[i * 3] = v.x;
        s.meshVertices[i * 3 + 1] = v.y;
        s.meshVertices[i * 3 + 2] = v.z;
      }
      s.meshIndices.assign(mesh.triangles.begin(),
                           mesh.triangles.begin() + static_cast<ptrdiff_t>(triangleCount * 3));
      s.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(triangleCount), s.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(mesh.vertices.size()), s.meshVertices.data(),
          static_cast<int>(3 * sizeof(btScalar)));
      return std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true);
    }
  }
  return nullptr;
}

void PhysicsWorld::Impl::AddOwnObject(ColliderState& s) {
  btCollisionObject& o = *s.object;
  world.addCollisionObject(&o, GroupOf(s.info.motion, s.info.trigger), -1);
}

void PhysicsWorld::Impl::RebuildCollider(ColliderState& s) {
  Detach(s);
  s.dirty = false;
  Collider& c = *s.collider;
  BodyState* b = FindBody(*s.transform);
  const Mat4& m = s.transform->localToWorldMatrix();
  ColliderShape desc = c.shape();
  Vec3 scale = ColumnScale(m);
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
  // A trigger passes false here even on a dynamic body, so its mesh keeps its triangles unless
  // convex is set.
  s.shape = BuildShape(s, desc, scale, b && !b->rb->isKinematic && !c.isTrigger);
  if (!s.shape) return;  // nothing to collide with until the shape is fixed
  // Set only once a shape exists, so a collider with a body here is on one of that body's two
  // lists, which is what Detach undoes.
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
  // Must be set before the object enters the world, since the pair filter reads it through InfoOf.
  o.setUserPointer(&s.info);
  AddOwnObject(s);
  if (b) b->triggers.push_back(&s);
}

void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
  RemoveBodyFromWorld(b);
  b.dirty = false;
  btRigidBody& body = *b.body;
  const Mat4& m = b.transform->localToWorldMatrix();
  btTransform pose = BodyPose(*b.transform, m);
  btTransform inverse = pose.inverse();
  for (size_t i = 0; i < b.solids.size(); ++i) {
    ColliderState& s = *b.solids[i];
    s.child = static_cast<int>(i);
    // The collider's pose in the body's frame: a body at x = 5 and a collider at x = 7, both
    // unrotated, give x = 2. The child index is the position in solids, which Resolve relies on.
    s.rel = inverse * ShapePose(*s.transform, s.transform->localToWorldMatrix(), s.collider->center);
  }
  btCollisionShape* shape = &emptyShape;
  std::unique_ptr<btCompoundShape> compound;
  // A lone solid at the body's own pose needs no compound, and Resolve then answers solids[0] for
  // any index.
  if (b.solids.size() == 1 && IsIdentity(b.solids[0]->rel)) {
    shape = b.solids[0]->shape.get();
  } else if (!b.solids.empty()) {
    compound = std::make_unique<btCompoundShape>(b.solids.size() > 8, static_cast<int>(b.solids.size()));
    for (ColliderState* s : b.solids) compound->addChildShape(s->rel, s->shape.get());
    shape = compound.get();
  }
  // The body gets its new shape before the old compound is freed by the move below.
  body.setCollisionShape(shape);
  b.compound = std::move(compound);
  b.layer = b.rb->gameObject().layer;
  b.info.isBody = true;
  b.info.body = &b;
  b.info.layer = b.layer;
  b.info.solidless = b.solids.empty();
  ApplySettings(b, Time::fixedDeltaTime());
  body.setWorldTransform(pose);
  // With both poses equal, Bullet does not read a rebuild as movement when it derives a kinematic
  // body's velocity.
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
      // The group is fixed when an object is added, so a change from dynamic (1 | 8 = 9) to
      // kinematic (12) needs a new entry.
      world.removeCollisionObject(t->object.get());
      AddOwnObject(*t);
    }
  }
}

void PhysicsWorld::Impl::Flush() {
  if (!structureDirty) return;
  structureDirty = false;
  for (size_t i = 0; i < dirtyColliders.size(); ++i) RebuildCollider(*dirtyColliders[i]);
  dirtyColliders.clear();
  // Bodies come after colliders because RebuildCollider adds to this list and to the solids that
  // RebuildBody reads.
  for (size_t i = 0; i < dirtyBodies.size(); ++i) RebuildBody(*dirtyBodies[i]);
  dirtyBodies.clear();
  for (auto& j : joints)
    if (!j->constraint) BuildJoint(*j);
}

}  // namespace engine
