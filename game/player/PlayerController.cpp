#include "game/player/PlayerController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Shader.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/player/AgentMover.h"

namespace game {

using engine::Vec3;

int PlayerController::posID = engine::Shader::PropertyToID("_n_PlayerPosition");

void PlayerController::Awake() {
  Register();
  if (IsStray()) return;
  mover = GetComponent<AgentMover>();
  unit = GetComponent<PlayerUnit>();
  agent = GetComponent<engine::NavMeshAgent>();
  characterAnimator.Find(gameObject());
  // Off until the captain stands at the spawn point and the walkable areas are built.
  if (agent) agent->SetEnabled(false);
}

void PlayerController::Start() {
  StartRoutine(StartUp());
}

engine::Routine PlayerController::StartUp() {
  if (engine::Event<>* harborEntered = HarborEnteredEvent())
    harborEntered->Add(this, &PlayerController::OnHarborEntered);
  if (const engine::Transform* spawn = PlayerSpawnPoint()) transform().SetPosition(spawn->position());
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  if (engine::NavMeshAgent* a = agent.Get()) {
    a->SetEnabled(true);
    a->Warp(transform().position());
  }
}

void PlayerController::Update() {
  engine::Shader::SetGlobalVector(posID, engine::Vec4(transform().position(), 0.0f));
  if (!IsShipBattling() && CarriesCannonballs()) DiscardAllCannonballs(false);
  SwimAndWalk(engine::Time::deltaTime());
  const engine::NavMeshAgent* a = agent.Get();
  const float speed = a ? glm::length(a->velocity()) : 0.0f;
  if (speed <= kHandlingSpeed) UpdateCannonballs();
}

void PlayerController::SwimAndWalk(float dt) {
  const bool grounded = engine::Physics::Raycast(transform().position(), -engine::kUp, swimLimit,
                                                 static_cast<uint32_t>(islandMask));
  engine::ParticleSystem* wake = swimParticle.Get();
  engine::ParticleSystem* waves = swimwveparticle.Get();
  if (onPlunder && grounded) {
    if (wake) wake->Stop(true);
    if (waves) waves->Stop(true);
    if (onIsland) {
      if (dropTimer < kDripSeconds) {
        dropTimer += dt;
        SetDripping(true);
      } else {
        SetDripping(false);
      }
    }
  }
  if (onPlunder && !grounded) {
    dropTimer = 0;
    if (characterAnimator->CurrentMotion() > kSwimMotion) {
      if (wake) wake->Play(true);
      if (waves) waves->Stop(true, engine::ParticleSystem::StopBehavior::StopEmittingAndClear);
    } else {
      if (wake) wake->Stop(true);
      if (waves) waves->Play(true);
    }
  }
  if (!onPlunder) {
    SetDripping(false);
    if (wake) wake->Stop(true);
    if (waves) waves->Stop(true);
    return;
  }
  if (!onIsland && grounded) {
    onIsland = true;
    characterAnimator->ReturnToMovementAnimation();
  } else if (onIsland && !grounded) {
    onIsland = false;
    characterAnimator->SwitchToSwimming();
  }
}

void PlayerController::SetDripping(bool dripping) {
  for (const engine::Ref<engine::ParticleSystem>& ref : dropParticles) {
    engine::ParticleSystem* drip = ref.Get();
    if (!drip) continue;
    if (dripping) {
      drip->Play(true);
    } else {
      drip->Stop(true);
    }
  }
}

void PlayerController::JumpToSea(const Vec3& landingTarget) {
  DiscardAllCannonballs(true);
  StopRoutine(jump_);
  jump_ = StartRoutine(SeaJump(landingTarget));
}

void PlayerController::JumpToShip(const Vec3& landingTarget) {
  StopRoutine(jump_);
  jump_ = StartRoutine(ShipJump(landingTarget));
}

void PlayerController::StopJump() {
  if (!IsRoutineRunning(jump_)) return;
  StopRoutine(jump_);
  if (engine::Transform* cradle = meshCradle.Get()) cradle->SetLocalRotation(engine::Quat(1, 0, 0, 0));
}

engine::Routine PlayerController::SeaJump(Vec3 landingTarget) {
  BlockShipVisibility(true);
  if (engine::NavMeshAgent* a = agent.Get()) a->updatePosition = false;
  characterAnimator->StartWaterJumpAnimation();
  const Vec3 start = transform().position();
  Vec3 last = start;
  float elapsed = 0;
  bool splashed = false;
  while (elapsed < seaJumpDuration) {
    const float t = elapsed / seaJumpDuration;
    const Vec3 at{start.x + (landingTarget.x - start.x) * seaJumpHorizontalCurve.Evaluate(t),
                  landingTarget.y + (start.y - landingTarget.y) * seaJumpVerticalCurve.Evaluate(t),
                  landingTarget.z};
    transform().SetPosition(at);
    elapsed += engine::Time::deltaTime();

    const Vec3 step = at - last;
    const float length = glm::length(step);
    if (engine::Transform* cradle = meshCradle.Get(); cradle && length > kDivePoseStep) {
      // Head first along the way he falls.
      const Vec3 up = step / length;
      const Vec3 forward = glm::cross(up, engine::kForward);
      if (glm::dot(forward, forward) > 1e-8f) cradle->SetRotation(engine::LookRotation(forward, up));
    }
    last = at;

    if (!splashed && at.y < kSplashHeight) {
      splashed = true;
      if (engine::ParticleSystem* splash = splashEffect.Get()) splash->Play(true);
    }
    co_await engine::NextFrame();
  }
  if (engine::Transform* cradle = meshCradle.Get())
    engine::tween::LocalRotateQuaternion(*cradle, engine::Quat(1, 0, 0, 0), kCradleReturnSeconds);
  if (engine::NavMeshAgent* a = agent.Get()) {
    a->updatePosition = true;
    a->Warp(landingTarget);
  }
  onPlunder = true;
  characterAnimator->FinishWaterJumpAnimation();
}

engine::Routine PlayerController::ShipJump(Vec3 landingTarget) {
  characterAnimator->JumpToShipAnimation();
  if (engine::NavMeshAgent* a = agent.Get()) a->updatePosition = false;
  const Vec3 start = transform().position();
  float elapsed = 0;
  while (elapsed < shipJumpDuration) {
    const float t = elapsed / shipJumpDuration;
    transform().SetPosition({start.x + (landingTarget.x - start.x) * seaJumpHorizontalCurve.Evaluate(t),
                             start.y + (landingTarget.y - start.y) * shipJumpVerticalCurve.Evaluate(t),
                             landingTarget.z});
    elapsed += engine::Time::deltaTime();
    co_await engine::NextFrame();
  }
  if (engine::NavMeshAgent* a = agent.Get()) {
    a->updatePosition = true;
    a->Warp(landingTarget);
  }
  onPlunder = false;
  BlockShipVisibility(false);
  characterAnimator->ReturnToMovementAnimation();
}

Vec3 PlayerController::GetProjectedDir(const Vec3& origin) const {
  const Vec3 at = transform().position();
  return {origin.x - at.x, 0, origin.z - at.z};
}

bool PlayerController::IsPlayer(const engine::Collider& collider) {
  const engine::Rigidbody* body = collider.attachedRigidbody();
  const PlayerController* captain = instance.Get();
  return body && captain && &body->gameObject() == &captain->gameObject();
}

}  // namespace game
