/*
 * Feeds a smoothed velocity to the navigation agent and turns the object toward the joystick's
 * direction. LateUpdate does this while a level is active and otherwise calls Halt, which also
 * runs when the level ends and on disable. Knockback goes into the same currentVelocity, so it
 * needs no fading of its own.
 */
#include "game/player/AgentMover.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/input/JoystickManager.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {

using engine::Vec3;

void AgentMover::Awake() {
  Register();
  if (IsStray()) return;
  agent = GetComponent<engine::NavMeshAgent>();
  if (agent) agent->updateRotation = false;
  // Starting from the object's own facing keeps it from turning toward the identity rotation
  // before the first input.
  currentRot = targetRot = transform().rotation();
}

void AgentMover::Start() {
  if (GameManager* gm = GameManager::instance.Get()) gm->LevelEndedEvent.Add(this, &AgentMover::Halt);
}

void AgentMover::LateUpdate() {
  const GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->isLevelActive) {
    Halt();
    return;
  }
  const float dt = engine::Time::deltaTime();
  const JoystickManager* joystick = JoystickManager::instance.Get();
  const Vec3 d = joystick ? joystick->cameraRelativeDelta : Vec3(0);

  targetVelocity = d * movementSpeed;
  currentVelocity = BramoUtilities::Decay(currentVelocity, targetVelocity, inertiaCoeff, dt);
  if (engine::NavMeshAgent* a = agent.Get()) a->SetVelocity(currentVelocity);

  const float length = glm::length(d);
  // Below the dead zone targetRot is kept, so a turn already begun still finishes after release.
  if (length > kTurnDeadZone) targetRot = engine::LookRotation(d / length, engine::kUp);
  // At a rotationSpeed of 10, a frame of 0.02 s covers 0.2 of the remaining turn; one of 0.2 s
  // would give 2 and is capped at 1 to prevent overshoot.
  currentRot = engine::Slerp(currentRot, targetRot, std::min(1.0f, dt * rotationSpeed));
  transform().SetRotation(currentRot);
}

void AgentMover::OnDisable() {
  Halt();
}

void AgentMover::AddKnockbackForce(const Vec3& force) {
  // Added to currentVelocity because LateUpdate overwrites targetVelocity.
  currentVelocity += force;
}

bool AgentMover::IsMoving() const {
  const engine::NavMeshAgent* a = agent.Get();
  if (!a) return false;
  const Vec3 v = a->velocity();
  // Comparing squares avoids a root; 0.01 corresponds to a speed of 0.1.
  return glm::dot(v, v) > kMovingSqrSpeed;
}

void AgentMover::Halt() {
  targetVelocity = Vec3(0);
  currentVelocity = Vec3(0);
  engine::NavMeshAgent* a = agent.Get();
  if (!a) return;
  // Once still, it stays still: the agent keeps a zero velocity until someone drives it again.
  const Vec3 v = a->velocity();
  if (glm::dot(v, v) > 0) a->SetVelocity(Vec3(0));
}

void AgentMover::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Rate(problems, "movementSpeed", movementSpeed);
  bounds::Rate(problems, "rotationSpeed", rotationSpeed);
  bounds::Rate(problems, "inertiaCoeff", inertiaCoeff);
}

}  // namespace game
