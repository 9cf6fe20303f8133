// PhysicsWorld: the module's set-up, its fixed step, and components joining and leaving the world.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

bool HasContacts(btCollisionAlgorithm& algorithm) {
  // Reused: the list only grows to the most manifolds one pair has held.
  static btManifoldArray manifolds;
  // getAllContactManifolds appends, so without this reset the manifolds of the previous pair would
  // be counted for this one. The capacity is kept.
  manifolds.resizeNoInitialize(0);
  algorithm.getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i)
    if (manifolds[i]->getNumContacts() > 0) return true;
  return false;
}

// Skips the solver's narrow phase for trigger pairs: their overlaps are tested exactly,
// once per step, after the simulation. Solid pairs whose exact bounds (which include the
// contact margin) are apart cannot touch: broadphase boxes stretch ahead of moving proxies, so
// in a dense pile most pairs are such, and each would otherwise keep an empty manifold that
// the narrow phase, the grouping of touching bodies and the solver all walk every step.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const btBroadphaseProxy* p0 = pair.m_pProxy0;
  const btBroadphaseProxy* p1 = pair.m_pProxy1;
  if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kGroupTrigger) return;
  if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) {
    // An algorithm that still holds contacts is kept and goes on to the default callback below,
    // which can then refresh or drop them. Only one without contacts is freed here.
    if (pair.m_algorithm && !HasContacts(*pair.m_algorithm)) {
      // The memory belongs to the dispatcher, so the destructor is called by hand before the block
      // is handed back. The pointer must then be nulled: the default callback creates a new
      // algorithm only when it finds none.
      pair.m_algorithm->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
      pair.m_algorithm = nullptr;
    }
    if (!pair.m_algorithm) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
  filter.impl = this;
  // Bullet now refreshes the boxes of active objects only during a step, so code that moves a
  // static or sleeping object has to update its box itself.
  world.setForceUpdateAllAabbs(false);
  // Broadphase boxes stretch ahead of a moving proxy (half its size), so a hierarchy a
  // moving parent carries along re-pairs every few steps instead of every step.
  broadphase.setVelocityPrediction(0.5f);
  world.getPairCache()->setOverlapFilterCallback(&filter);
  dispatcher.setNearCallback(&NearCallback);
  // Bullet looks up algorithms by the ordered pair of shape types, so both orders are registered;
  // the swapped flag marks the one where the box comes first.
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

PhysicsWorld::Impl::~Impl() {
  // Joints go first because their constraints refer to the bodies. Clearing the back pointers of
  // each component keeps its later destructor or OnDisable from calling into a world that is gone.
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

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() {
  // Must come before Impl is made, since its members already include Bullet objects that allocate.
  detail::UseBulletMemoryPool();
  impl_ = std::make_unique<Impl>(*this);
}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnPhase(FramePhase phase) {
  if (phase == FramePhase::FixedStep) Simulate(Time::fixedDeltaTime());
}

void PhysicsWorld::Simulate(float dt) {
  // Written as a negation so that a NaN step is rejected along with zero and negative ones.
  if (!(dt > 0)) return;
  Impl& m = *impl_;
  m.Flush();
  if (m.colliders.empty() && m.bodies.empty()) return;
  m.SyncBodies(true, dt);
  m.SyncColliders();
  // A second flush, so that anything marked dirty during the sync passes is built before the step.
  m.Flush();
  // Zero substeps turns off Bullet's own time accumulator: a dt of 0.02 advances the world by
  // exactly 0.02 in one step, with no remainder carried over.
  m.world.stepSimulation(dt, 0, dt);
  m.WriteBack();
  m.FindTriggerPairs();
  m.FindContactPairs();
  m.Dispatch();
}

// Runs the same flush and sync sequence as Simulate but takes no step, so no time passes.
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

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::SetGravity(const Vec3& g) {
  Impl& m = *impl_;
  m.gravity = g;
  m.world.setGravity(ToBt(g));
  // Bullet's world hands new gravity only to active bodies. Sleeping ones are set and woken here,
  // or they would stay at rest under the old value.
  for (auto& b : m.bodies) {
    if (!b->useGravity || b->kinematic) continue;
    b->body->setGravity(ToBt(g));
    b->body->activate(true);
  }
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
  // Nothing is built in Bullet yet; the collider only joins the dirty list for a later Flush. The
  // raw pointers stay valid when the list grows because each state is its own heap object.
  m.MarkDirty(s.get());
  m.colliders.push_back(std::move(s));
}

void PhysicsWorld::Remove(Collider& c) {
  ColliderState* s = c.state_;
  if (!s) return;
  Impl& m = *impl_;
  m.Detach(*s);
  m.DropPairs(s->serial);
  // The dirty list holds raw pointers, so the entry must go before pop_back frees the state.
  if (s->dirty) std::erase(m.dirtyColliders, s);
  size_t i = s->index;
  // Constant-time removal that does not keep order: taking index 1 out of five moves the state at
  // 4 into slot 1 and rewrites its index. The last element needs no swap.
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
  // A nonzero mass matters, as Bullet flags a body of zero mass as static. With no motion state,
  // poses have to be copied to and from the body explicitly.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &m.emptyShape, btVector3(0.1f, 0.1f, 0.1f));
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(&b->info);
  // Remove saves these velocities in the component, so a body that leaves and rejoins the world
  // carries on with its motion.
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
  // Read while the Bullet body still exists; pop_back below destroys it.
  rb.velocity_ = FromBt(b->body->getLinearVelocity());
  rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
  m.DropJointsOf(b);
  m.RemoveBodyFromWorld(*b);
  // Solids lived as children of this body's compound shape, so they lose their child index and are
  // marked for rebuilding, on their own or under another body.
  for (ColliderState* s : b->solids) {
    s->body = nullptr;
    s->info.body = nullptr;
    s->child = -1;
    m.MarkDirty(s);
  }
  for (ColliderState* s : b->triggers) {
    s->body = nullptr;
    s->info.body = nullptr;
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

Bounds PhysicsWorld::ColliderBounds(const Collider& c) {
  Impl& m = *impl_;
  // Builds pending changes first, so a collider enabled a moment ago already has a shape to
  // measure.
  m.Flush();
  ColliderState* s = c.state_;
  if (!s || !s->shape) return {};
  btTransform pose;
  if (s->object) {
    pose = s->object->getWorldTransform();
  } else if (s->body) {
    // A solid has no object of its own, so its pose comes from the body: with an unrotated body at
    // (10, 0, 0) and rel at (0, 2, 0), it is at (10, 2, 0).
    pose = s->body->body->getWorldTransform() * s->rel;
  } else {
    return {};
  }
  btVector3 mn, mx;
  s->shape->getAabb(pose, mn, mx);
  // Centre and full size, not half extents: corners (0, 0, 0) and (2, 4, 2) give centre (1, 2, 1)
  // and size (2, 4, 2).
  return {FromBt((mn + mx) * 0.5f), FromBt(mx - mn)};
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
  // Attachment is settled when dirty state is built, so without the flush a newly added collider
  // or body could give an outdated answer.
  impl_->Flush();
  ColliderState* s = c.state_;
  return s && s->body ? s->body->rb : nullptr;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) {
  if (rb.state_) rb.state_->body->activate(true);
}

}  // namespace engine
