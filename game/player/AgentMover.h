// AgentMover: turns the joystick's camera-relative direction into the captain's walk on the
// navigation mesh, with inertia on the velocity and a smoothly turning facing.
#pragma once

#include "engine/core/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/core/MonoSingleton.h"

namespace game {

class AgentMover : public MonoSingleton<AgentMover> {
  ENGINE_COMPONENT(AgentMover)

 public:
  // Above this squared agent speed the captain counts as moving.
  static constexpr float kMovingSqrSpeed = 0.01f;
  // Joystick deflections no longer than this keep the facing as it was.
  static constexpr float kTurnDeadZone = 0.001f;

  // World units per second at full deflection; the captain's speed upgrade overwrites it.
  float movementSpeed = 5;
  // Share of the remaining turn made per second (all of it at most, in one frame).
  float rotationSpeed = 10;
  // Decay rate per second of the velocity toward the joystick's.
  float inertiaCoeff = 10;

  // The agent on the same object; its own turning is switched off.
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Vec3 targetVelocity{0};
  engine::Vec3 currentVelocity{0};
  engine::Quat targetRot{1, 0, 0, 0};
  engine::Quat currentRot{1, 0, 0, 0};

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("movementSpeed", movementSpeed);
    v("rotationSpeed", rotationSpeed);
    v("inertiaCoeff", inertiaCoeff);
  }

  void Awake() override;
  void Start() override;
  // After every update, so the joystick's output of this frame drives the agent's next step.
  void LateUpdate() override;
  void OnDisable() override;

  // A push (a hit) added to the velocity at once; the inertia then decays it.
  void AddKnockbackForce(const engine::Vec3& force);
  bool IsMoving() const;

 private:
  // Nobody drives the agent: it and the smoothed velocity come to rest at once, so the
  // captain neither slides on after the session ends nor while something else holds him.
  void Halt();
};

}  // namespace game
