// PhysicsWorld, joints: Bullet constraints made from Joint components once their bodies are in the world.
#include "engine/physics/PhysicsWorldImpl.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Leaves js.constraint empty when this body, or a connected one that is set, is not in the world
// yet, or when both are the same body. Otherwise anchor and axes are read from the transform as it
// stands now, so the pose at build time becomes the joint's rest pose.
void PhysicsWorld::Impl::BuildJoint(JointState& js) {
  Joint& j = *js.joint;
  Rigidbody* own = j.GetComponent<Rigidbody>();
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
  // A zero axis cannot be normalized, so it falls back to world x.
  axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
  Vec3 swing = t.TransformDirection(Vec3(0, 1, 0));
  if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) swing = t.TransformDirection(cj->swingAxis);
  // Removes the part of swing that lies along axis: axis (1,0,0) and swing (1,1,0) leave (0,1,0).
  swing -= axis * glm::dot(axis, swing);
  // Swing was almost parallel to axis and nothing usable is left. World y replaces it unless the
  // axis itself is near y: axis (0,1,0) gets swing (1,0,0).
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
    // setValue takes rows, so each direction fills a column. Either column order gives a
    // right-handed frame, because third is axis × swing.
    basis.setValue(swing.x, third.x, axis.x, swing.y, third.y, axis.y, swing.z, third.z, axis.z);
  } else {
    basis.setValue(axis.x, swing.x, third.x, axis.y, swing.y, third.y, axis.z, swing.z, third.z);
  }
  btTransform frame(basis, ToBt(anchor));
  btTransform frameA = a->body->getWorldTransform().inverse() * frame;
  btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
  // Bullet wants the frame in each body's local space. The shared fixed body sits at the origin,
  // so the world frame serves unchanged.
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
  // Bullet's flag means "disable collisions between the linked bodies", hence the negation. The
  // world keeps only a raw pointer; js owns the constraint.
  world.addConstraint(c.get(), !j.enableCollision);
  js.constraint = std::move(c);
  js.a = a;
  js.b = b;
  a->body->activate(true);
  if (b) b->body->activate(true);
}

void PhysicsWorld::Impl::DropConstraint(JointState& js) {
  if (!js.constraint) return;
  // Bodies held still may be asleep; let them fall now.
  js.constraint->getRigidBodyA().activate(true);
  js.constraint->getRigidBodyB().activate(true);
  // Must come before the reset, or the world would hold a pointer to a freed constraint.
  world.removeConstraint(js.constraint.get());
  js.constraint.reset();
  js.a = js.b = nullptr;
  structureDirty = true;  // retried at the next flush
}

void PhysicsWorld::Impl::DropJointsOf(const BodyState* b) {
  // The null check on b keeps a null argument from matching joints attached to the world, whose b
  // is null.
  for (auto& j : joints)
    if (j->a == b || (b && j->b == b)) DropConstraint(*j);
}

// Only registers the joint; the constraint is made later, by BuildJoint. Adding it twice does
// nothing.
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
  // Swap-remove: with four joints, removing index 1 moves the last one into slot 1, and its index
  // must follow or its own removal would hit the wrong slot.
  if (i + 1 != m.joints.size()) {
    std::swap(m.joints[i], m.joints.back());
    m.joints[i]->index = i;
  }
  m.joints.pop_back();
  j.state_ = nullptr;
  j.world_ = nullptr;
}

}  // namespace engine
