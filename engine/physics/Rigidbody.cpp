/*
 * Holds the component side of a rigid body and queues what the simulation should do with it.
 * Velocity calls reach the Bullet body at once when state_ is set and otherwise use cached values.
 * Forces and move targets are only stored here; the world's sync before a fixed step applies and
 * clears them. Pose calls go through the transform, where the same sync notices the change and
 * teleports the body.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

Rigidbody::~Rigidbody() {
  if (world_) world_->Remove(*this);
}

void Rigidbody::Fields(FieldVisitor& v) {
  v("mass", mass);
  v("drag", drag);
  v("angularDrag", angularDrag);
  v("useGravity", useGravity);
  v("isKinematic", isKinematic);
  v("maxLinearVelocity", maxLinearVelocity);
  v("maxAngularVelocity", maxAngularVelocity);
  v("constraints", constraints);
  v("collisionDetectionMode", collisionDetectionMode);
}

void Rigidbody::OnEnable() {
  PhysicsWorld::Current().Add(*this);
}

void Rigidbody::OnDisable() {
  // Leaves the world it joined through world_, not whichever one is current by now.
  if (world_) world_->Remove(*this);
}

Vec3 Rigidbody::velocity() const {
  return state_ ? FromBt(state_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  // Cached even with a live body, since the cache is what velocity() returns without one.
  velocity_ = v;
  if (!state_) return;
  state_->body->setLinearVelocity(ToBt(v));
  // Bullet doesn't move a sleeping body, so a new velocity has to wake it.
  state_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  return state_ ? FromBt(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  if (!state_) return;
  state_->body->setAngularVelocity(ToBt(w));
  state_->body->activate(true);
}

Vec3 Rigidbody::position() const {
  return transform().position();
}
Quat Rigidbody::rotation() const {
  return transform().rotation();
}
void Rigidbody::SetPosition(const Vec3& p) {
  transform().SetPosition(p);
}
void Rigidbody::SetRotation(const Quat& q) {
  transform().SetRotation(q);
}

void Rigidbody::MovePosition(const Vec3& p) {
  // Only records the target; a second call before the step replaces the first.
  movePosition_ = true;
  moveTargetPosition_ = p;
}

void Rigidbody::MoveRotation(const Quat& q) {
  moveRotation_ = true;
  moveTargetRotation_ = q;
}

void Rigidbody::AddLinear(const Vec3& v, ForceMode mode) {
  // Each mode has its own sum because ApplyForces scales them differently by mass and dt. Calls
  // before the step add up.
  switch (mode) {
    case ForceMode::Force:
      force_ += v;
      break;
    case ForceMode::Acceleration:
      acceleration_ += v;
      break;
    case ForceMode::Impulse:
      impulse_ += v;
      break;
    case ForceMode::VelocityChange:
      velocityChange_ += v;
      break;
  }
  hasForces_ = true;
}

void Rigidbody::AddAngular(const Vec3& v, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      torque_ += v;
      break;
    case ForceMode::Acceleration:
      angularAcceleration_ += v;
      break;
    case ForceMode::Impulse:
      angularImpulse_ += v;
      break;
    case ForceMode::VelocityChange:
      angularVelocityChange_ += v;
      break;
  }
  hasForces_ = true;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  AddLinear(force, mode);
}
void Rigidbody::AddRelativeForce(const Vec3& force, ForceMode mode) {
  // Turned to world axes with the rotation at the time of the call, not at the step.
  AddLinear(rotation() * force, mode);
}
void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  AddAngular(torque, mode);
}
void Rigidbody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
  AddAngular(rotation() * torque, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& at, ForceMode mode) {
  AddLinear(force, mode);
  // The lever arm starts at the transform's position: a force (0,0,10) applied 1 unit along x
  // gives the torque (0,-10,0).
  AddAngular(glm::cross(at - position(), force), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& at, float radius, float upwardsModifier,
                                  ForceMode mode) {
  Vec3 centre = position();
  float distance = glm::length(centre - at);
  if (radius > 0 && distance >= radius) return;
  // With radius 4, a body at distance 1 gets 0.75 of the force. Distance runs to the body's
  // position, not to its surface.
  float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
  // Lowering the source tilts the push: a body 2 units to the side with modifier 1 is pushed along
  // 2 sideways, 1 up. The falloff still uses the real point.
  Vec3 dir = centre - (at - kUp * upwardsModifier);
  float len = glm::length(dir);
  // A body exactly at the source has no direction away from it and is pushed straight up.
  dir = len > 1e-6f ? dir / len : kUp;
  AddLinear(dir * (force * falloff), mode);
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
  Vec3 r = worldPoint - position();
  // Bullet takes the offset from the body's centre, not a world point. Both branches give v + ω ×
  // r: spin (0,0,2) at offset (1,0,0) adds (0,2,0).
  if (state_) return FromBt(state_->body->getVelocityInLocalPoint(ToBt(r)));
  return velocity_ + glm::cross(angularVelocity_, r);
}

bool Rigidbody::IsSleeping() const {
  return state_ && state_->inWorld && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (state_) state_->body->activate(true);
}

void Rigidbody::Sleep() {
  // Kinematic bodies are kept permanently awake by ApplySettings. Forces already queued are not
  // dropped here and wake the body at the next step.
  if (!state_ || isKinematic) return;
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->setActivationState(ISLAND_SLEEPING);
}

// Clears the cached values as well as the live body, so it works with or without one. The pose and
// the sleep state stay as they are.
void Rigidbody::ResetMotion() {
  velocity_ = angularVelocity_ = Vec3(0);
  force_ = acceleration_ = impulse_ = velocityChange_ = Vec3(0);
  torque_ = angularAcceleration_ = angularImpulse_ = angularVelocityChange_ = Vec3(0);
  hasForces_ = movePosition_ = moveRotation_ = false;
  if (!state_) return;
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->clearForces();
}

}  // namespace engine
