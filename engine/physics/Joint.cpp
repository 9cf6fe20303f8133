/*
 * Enters joints into the current PhysicsWorld on enable and takes them out on disable or
 * destruction; the world makes the Bullet constraint later, in Flush(), once the bodies are in it.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Joint::~Joint() {
  if (world_) world_->Remove(*this);
}

// Flushes first, so a joint enabled a moment ago counts if its bodies are ready.
bool Joint::connected() const {
  if (world_) world_->Flush();
  return state_ && state_->constraint;
}

void Joint::Fields(FieldVisitor& v) {
  v("connectedBody", connectedBody);
  v("anchor", anchor);
  v("axis", axis);
  v("enableCollision", enableCollision);
}

void Joint::OnEnable() {
  PhysicsWorld::Current().Add(*this);
}

void Joint::OnDisable() {
  if (world_) world_->Remove(*this);
}

void HingeJoint::Fields(FieldVisitor& v) {
  Joint::Fields(v);
  v("useLimits", useLimits);
  v("minAngle", minAngle);
  v("maxAngle", maxAngle);
}

void CharacterJoint::Fields(FieldVisitor& v) {
  Joint::Fields(v);
  v("swingAxis", swingAxis);
  v("twistLimit", twistLimit);
  v("swing1Limit", swing1Limit);
  v("swing2Limit", swing2Limit);
}

}  // namespace engine
