// PhysicsWorld, following transforms: moves and forces pushed to Bullet before a step, poses
// written back after it.
#include "engine/physics/PhysicsWorldImpl.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

bool SameScale(const Vec3& a, const Vec3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::fabs(a[i]))) return false;
  return true;
}

bool SameMatrix(const Mat4& a, const Mat4& b) {
  // Bitwise on purpose cheap and exact: the smallest change counts as a move, and so does 0
  // turning into -0.
  return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
}

}  // namespace

// Copies the component's settings into BodyState, where SettingsChanged compares them later, and
// pushes them to Bullet. dt is the fixed step the damping is computed for.
void PhysicsWorld::Impl::ApplySettings(BodyState& b, float dt) {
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

  // Bullet reads mass 0 as static, so a dynamic body keeps at least a tiny mass.
  float mass = std::max(rb.mass, 1e-7f);
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // Mass 0 marks a Bullet body static; a kinematic one must stay in the moving set so
    // its velocity is derived from its moves.
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Without solids there is no shape to compute inertia from, so each axis gets a tenth of the
    // mass: 0.2 for mass 2.
    btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
    if (!b.solids.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(mass, inertia);
    // Bullet's setActivationState refuses to leave DISABLE_DEACTIVATION, so a body that was
    // kinematic needs the forced call before it can sleep again.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  // setMassProps changes only the local inertia; the world tensor that ApplyForces reads has to be
  // recomputed.
  body.updateInertiaTensor();
  int k = b.constraints;
  using namespace RigidbodyConstraints;
  // A factor of 0 blocks an axis: FreezePositionY alone gives (1, 0, 1).
  body.setLinearFactor(
      btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1, (k & FreezePositionZ) ? 0 : 1));
  body.setAngularFactor(
      btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1, (k & FreezeRotationZ) ? 0 : 1));
  // With world gravity disabled, Bullet does not overwrite the body's own gravity set on the next
  // line when the body is added to the world.
  body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  body.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  // Bullet scales velocity by (1 - d)^dt; pick d so a step scales it by 1 - drag·dt.
  auto damping = [dt](float drag) {
    if (dt <= 0 || drag <= 0) return 0.0f;
    // Drag 0.5 with dt 0.02 keeps 0.99 per step, so d = 1 - 0.99^50, about 0.395, and Bullet's (1
    // - d)^0.02 is 0.99 again. Once drag·dt reaches 1, a step removes all velocity.
    float keep = std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
    return 1.0f - std::pow(keep, 1.0f / dt);
  };
  body.setDamping(damping(b.drag), damping(b.angularDrag));
  body.setSleepingThresholds(0.1f, 0.1f);
  if (b.continuous && !b.solids.empty()) {
    btVector3 c;
    btScalar r;
    body.getCollisionShape()->getBoundingSphere(c, r);
    // Bullet sweeps the body only when it moves farther than this in one step: a bounding radius
    // of 0.2 gives a threshold of 0.1 and a swept sphere of 0.1.
    body.setCcdMotionThreshold(r * 0.5f);
    body.setCcdSweptSphereRadius(r * 0.5f);
  } else {
    body.setCcdMotionThreshold(0);
    body.setCcdSweptSphereRadius(0);
  }
}

bool PhysicsWorld::Impl::SettingsChanged(const BodyState& b, float dt) const {
  const Rigidbody& rb = *b.rb;
  // isKinematic is absent because SyncBodies rebuilds the body when it changes, and the speed
  // limits because ClampVelocity reads them live. A dt of 0 means no step is running, so damping
  // is not compared.
  return rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag ||
         rb.useGravity != b.useGravity || rb.constraints != b.constraints ||
         (rb.collisionDetectionMode == CollisionDetectionMode::Continuous) != b.continuous ||
         (dt > 0 && dt != b.dampingDt);
}

void PhysicsWorld::Impl::Teleport(BodyState& b, const btTransform& pose, bool step) {
  b.body->setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between this pose and the world one;
  // setting both makes the jump carry none.
  b.body->setInterpolationWorldTransform(pose);
  if (!b.kinematic) b.body->activate(true);
  // A step refreshes the bounds itself; outside one, a query would still find the body at its old
  // place.
  if (!step) world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::SweepKinematic(BodyState& b, const btTransform& pose) {
  // The interpolation pose stays behind on purpose: from that gap Bullet computes the velocity
  // that pushes dynamic bodies.
  b.body->setWorldTransform(pose);
}

void PhysicsWorld::Impl::ApplyForces(BodyState& b, float dt) {
  Rigidbody& rb = *b.rb;
  if (!rb.hasForces_) return;
  btRigidBody& body = *b.body;
  float invMass = body.getInvMass();
  // For mass 2 and dt 0.02, a value of 10 adds 0.1 as a force, 5 as an impulse, 0.2 as an
  // acceleration and 10 as a velocity change.
  Vec3 dv = (rb.force_ * dt + rb.impulse_) * invMass + rb.acceleration_ * dt + rb.velocityChange_;
  body.setLinearVelocity(body.getLinearVelocity() + ToBt(dv) * body.getLinearFactor());
  btVector3 dw = body.getInvInertiaTensorWorld() * ToBt(rb.torque_ * dt + rb.angularImpulse_) +
                 ToBt(rb.angularAcceleration_ * dt + rb.angularVelocityChange_);
  body.setAngularVelocity(body.getAngularVelocity() + dw * body.getAngularFactor());
  body.activate(true);
  // Each push acts for one step only; callers add it again to keep pushing.
  ClearForces(rb);
}

void PhysicsWorld::Impl::ClearForces(Rigidbody& rb) {
  rb.force_ = rb.acceleration_ = rb.impulse_ = rb.velocityChange_ = Vec3(0);
  rb.torque_ = rb.angularAcceleration_ = rb.angularImpulse_ = rb.angularVelocityChange_ = Vec3(0);
  rb.hasForces_ = false;
}

void PhysicsWorld::Impl::ClampVelocity(BodyState& b) {
  btRigidBody& body = *b.body;
  float maxV = std::max(b.rb->maxLinearVelocity, 0.0f);
  btVector3 v = body.getLinearVelocity();
  // Scales the whole vector and keeps its direction: (6, 8, 0) with a limit of 5 becomes (3, 4,
  // 0). The length can't be 0 here, since it exceeds a limit of at least 0.
  if (v.length2() > maxV * maxV) body.setLinearVelocity(v * (maxV / v.length()));
  float maxW = std::max(b.rb->maxAngularVelocity, 0.0f);
  btVector3 w = body.getAngularVelocity();
  if (w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
}

// Carries component and transform changes to the bodies. With step false only settings and
// teleports are applied; with step true, move targets and forces are consumed too.
void PhysicsWorld::Impl::SyncBodies(bool step, float dt) {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic || rb.gameObject().layer != b.layer) {
      // These changes need a rebuild, so the body is only marked. Its pending forces and move
      // targets stay queued.
      MarkBodyDirty(&b);
      continue;
    }
    // Outside a step the damping keeps the dt it was last computed for.
    if (SettingsChanged(b, step ? dt : 0)) ApplySettings(b, step ? dt : b.dampingDt);
    const Mat4& m = b.transform->localToWorldMatrix();
    bool moved = !SameMatrix(m, b.lastWorld);
    if (moved) {
      b.lastWorld = m;
      // Moved through its transform (an animation, a moving parent carrying it): a
      // teleport, which gives a kinematic body no velocity to push with.
      Teleport(b, BodyPose(*b.transform, m), step);
    }
    if (!step) continue;
    if (rb.movePosition_ || rb.moveRotation_) {
      // Starts from the current pose, so a move that sets only position keeps the rotation, and
      // the reverse. Coming after the teleport, it builds on the transform's new pose.
      btTransform target = b.body->getWorldTransform();
      if (rb.movePosition_) target.setOrigin(ToBt(rb.moveTargetPosition_));
      if (rb.moveRotation_) target.setRotation(ToBt(glm::normalize(rb.moveTargetRotation_)));
      rb.movePosition_ = rb.moveRotation_ = false;
      if (b.kinematic) {
        SweepKinematic(b, target);
      } else {
        Teleport(b, target, step);
      }
      // Makes WriteBack update the transform, which it otherwise skips for kinematic bodies.
      b.writeBack = true;
    }
    if (b.kinematic) {
      // Forces on a kinematic body are thrown away, so they don't pile up and fire once it turns
      // dynamic.
      ClearForces(rb);
      continue;
    }
    ApplyForces(b, dt);
    ClampVelocity(b);
    // Taken after forces and clamping, so it is the velocity the body enters the step with.
    b.preStepVelocity = FromBt(b.body->getLinearVelocity());
  }
}

void PhysicsWorld::Impl::SyncColliders() {
  for (auto& sp : colliders) {
    ColliderState& s = *sp;
    if (s.dirty) continue;
    Collider& c = *s.collider;
    // A changed trigger flag, shape or parent can't be patched in place, so the collider is marked
    // for rebuilding.
    if (c.isTrigger != s.builtTrigger || c.shape() != s.built || s.transform->parent() != s.parent) {
      MarkDirty(&s);
      continue;
    }
    if (!s.shape) continue;
    if (s.object && c.gameObject().layer != s.builtLayer) {
      MarkDirty(&s);
      continue;
    }
    const Mat4& m = s.transform->localToWorldMatrix();
    bool centerMoved = c.center != s.builtCenter;
    if (!centerMoved && SameMatrix(m, s.lastWorld)) continue;
    // The scale is baked into the built shape; only changes of position and rotation can be
    // applied below.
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
      // Pose of the shape as seen from its body: body at x 10 and shape at x 12 give 2. If both
      // move by 5 it is still 2, and the check below skips the update.
      btTransform rel = BodyPose(*b.transform, b.transform->localToWorldMatrix()).inverse() *
                        ShapePose(*s.transform, m, c.center);
      if (SamePose(rel, s.rel)) continue;
      s.rel = rel;
      // Without a compound there is no child transform to change, so the body is rebuilt.
      if (!b.compound) {
        MarkBodyDirty(&b);
        continue;
      }
      b.compound->updateChildTransform(s.child, rel, true);
      // A sleeping body would otherwise ignore that its shape has moved.
      if (!b.kinematic) b.body->activate(true);
    }
  }
}

void PhysicsWorld::Impl::RefreshBoundsIfOutside(btCollisionObject& o) {
  btBroadphaseProxy* proxy = o.getBroadphaseHandle();
  if (!proxy) return;
  btVector3 mn, mx;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
  const btVector3& pmn = proxy->m_aabbMin;
  const btVector3& pmx = proxy->m_aabbMax;
  // Bounds still inside the stored box need no update: a stored x range of -1 to 1 covers a shape
  // at -0.9 to 0.9, but not one reaching 1.1.
  if (mn.x() >= pmn.x() && mn.y() >= pmn.y() && mn.z() >= pmn.z() && mx.x() <= pmx.x() && mx.y() <= pmx.y() &&
      mx.z() <= pmx.z())
    return;
  world.updateSingleAabb(&o);
}

void PhysicsWorld::Impl::FollowBody(BodyState& b) {
  for (ColliderState* s : b.solids)
    if (s->transform == b.transform) s->lastWorld = b.lastWorld;
  for (ColliderState* t : b.triggers) {
    const Mat4& m = t->transform->localToWorldMatrix();
    // Triggers have Bullet objects of their own that the body does not carry along, so they are
    // moved here.
    if (SameMatrix(m, t->lastWorld) || !t->object) continue;
    t->lastWorld = m;
    t->object->setWorldTransform(ShapePose(*t->transform, m, t->builtCenter));
    RefreshBoundsIfOutside(*t->object);
  }
}

void PhysicsWorld::Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    btRigidBody& body = *b.body;
    // Sleeping dynamic bodies have not moved and are skipped. A kinematic body is written only
    // after a move target, as it otherwise follows its transform.
    if (b.kinematic ? !b.writeBack : (!body.isActive() && !b.writeBack)) continue;
    b.writeBack = false;
    // Contacts and gravity during the step can push the velocity past its limits again.
    if (!b.kinematic) ClampVelocity(b);
    const btTransform& t = body.getWorldTransform();
    b.transform->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
    // Read back from the transform rather than from Bullet's pose: rounding would make the bitwise
    // compare in SyncBodies fail and teleport the body on the next sync.
    b.lastWorld = b.transform->localToWorldMatrix();
    if (!b.kinematic) RefreshBoundsIfOutside(body);
    FollowBody(b);
  }
}

}  // namespace engine
