/*
 * Drives the captain from frame to frame: publishes his position to the shaders, decides between
 * swimming and walking, and moves cannonballs between sources, his stack and cannons. Trigger
 * callbacks just remember the ball source or cannon he stands by; the frame update then acts on
 * them once he is slow enough. The two jumps are routines sharing one handle, and each switches
 * onPlunder when it lands, so that flag together with the handle tells where he is and which way
 * he is flying. The ship is reached through its role at the moment of each question, and its
 * absence counts as no spawn point, no battle and no events.
 */
#include "game/player/PlayerController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Shader.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/core/GameManager.h"
#include "game/core/Role.h"
#include "game/player/AgentMover.h"
#include "game/player/CaptainsShip.h"
#include "game/player/StackController.h"
#include "game/player/WalkableAreaManager.h"
#include "game/util/ContentBounds.h"
#include "game/util/Pool.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

namespace game {

using engine::Vec3;

int PlayerController::posID = engine::Shader::PropertyToID("_n_PlayerPosition");

void PlayerController::Awake() {
  Register();
  // A stray stops here with its component references unset, so the rest of the setup belongs to
  // the registered captain.
  if (IsStray()) return;
  mover = GetComponent<AgentMover>();
  unit = GetComponent<PlayerUnit>();
  agent = GetComponent<engine::NavMeshAgent>();
  characterAnimator.Find(gameObject());
  if (!stack) stack = gameObject().GetComponentInChildren<StackController>(true);
  // Off until the captain stands at the spawn point and the walkable areas are built.
  if (agent) agent->SetEnabled(false);
}

void PlayerController::Start() {
  StartRoutine(StartUp());
}

// Subscribes and places him first, then waits two frames before switching the agent on. The warp
// reads the transform at that later moment, so a move made during the wait is kept.
engine::Routine PlayerController::StartUp() {
  // The ship must have taken its role by now: a null event is skipped and not tried again later in
  // this routine.
  if (engine::Event<>* harborEntered = HarborEnteredEvent())
    harborEntered->Add(this, &PlayerController::OnHarborEntered);
  if (engine::Event<>* plunderLeft = PlunderLeftEvent())
    plunderLeft->Add(this, &PlayerController::OnPlunderLeft);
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
  // Runs before the pick-up step, so balls left over from a battle are gone before anything is
  // handled. They are released without the overboard throw.
  if (!IsShipBattling() && CarriesCannonballs()) DiscardAllCannonballs(false);
  SwimAndWalk(engine::Time::deltaTime());
  const engine::NavMeshAgent* a = agent.Get();
  // Without an agent the speed counts as zero, which lets cannonballs be handled.
  const float speed = a ? glm::length(a->velocity()) : 0.0f;
  if (speed <= kHandlingSpeed) UpdateCannonballs();
}

// Works in two stages: particles are set from this frame's ground ray, then onIsland is brought up
// to date and the animator is told of a change. The particle stage therefore still sees the
// onIsland of the frame before.
void PlayerController::SwimAndWalk(float dt) {
  // Ground under him only matters in the plunder area; aboard, the ray would be cast for nothing.
  const bool grounded = onPlunder && engine::Physics::Raycast(transform().position(), -engine::kUp, swimLimit,
                                                              static_cast<uint32_t>(islandMask));
  engine::ParticleSystem* wake = swimParticle.Get();
  engine::ParticleSystem* waves = swimwveparticle.Get();
  if (onPlunder && grounded) {
    if (wake) wake->Stop(true);
    if (waves) waves->Stop(true);
    // On the first grounded frame onIsland is still false, so dripping begins one frame after he
    // touches ground.
    if (onIsland) {
      // With frames of 0.5 s the timer climbs from 0 to 3.5 in seven dripping frames, and the
      // eighth switches the drips off.
      if (dropTimer < kDripSeconds) {
        dropTimer += dt;
        SetDripping(true);
      } else {
        SetDripping(false);
      }
    }
  }
  if (onPlunder && !grounded) {
    // Reset on every swimming frame, so the drip time counts from his last moment in the water.
    dropTimer = 0;
    if (characterAnimator->CurrentMotion() > kSwimMotion) {
      if (wake) wake->Play(true);
      if (waves) waves->Stop(true, engine::ParticleSystem::StopBehavior::StopEmittingAndClear);
    } else {
      if (wake) wake->Stop(true);
      if (waves) waves->Play(true);
    }
  }
  // Returning here leaves onIsland as it was while he is aboard; it is next compared with the
  // ground once onPlunder is set again.
  if (!onPlunder) {
    SetDripping(false);
    if (wake) wake->Stop(true);
    if (waves) waves->Stop(true);
    return;
  }
  // Acts on the change and not on the state, so the animator is called once per shore crossing
  // instead of restarting its animation every frame.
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
  // Done before the flight starts, so the side the balls fly to is taken from where he stood on
  // deck.
  DiscardAllCannonballs(true);
  RestartRoutine(jump_, SeaJump(landingTarget));
}

void PlayerController::JumpToShip(const Vec3& landingTarget) {
  RestartRoutine(jump_, ShipJump(landingTarget));
}

void PlayerController::HoldForShipSwap() {
  if (AgentMover* m = AgentMover::instance.Get()) m->SetEnabled(false);
}

void PlayerController::SetDownOnSwappedShip(const engine::Transform* spawn) {
  // The areas come before the warp because the agent has to be set down on the new ship's mesh,
  // not on the old one's.
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
  if (engine::NavMeshAgent* a = agent.Get(); a && spawn) a->Warp(spawn->position());
}

void PlayerController::ReleaseAfterShipSwap() {
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
  // Steering comes back last, after the rebuild, so his first step is taken on the finished areas.
  if (AgentMover* m = AgentMover::instance.Get()) m->SetEnabled(true);
}

void PlayerController::StopJump() {
  if (!IsRoutineRunning(jump_)) return;
  StopRoutine(jump_);
  // A stopped sea jump does not reach its own closing tween, so the dive tilt has to be undone
  // here.
  if (engine::Transform* cradle = meshCradle.Get()) cradle->SetLocalRotation(engine::Quat(1, 0, 0, 0));
}

// Moves the transform directly along two curves, then hands him back to the agent with a warp.
// Time is added after placing him, so the loop begins at t = 0 and ends before placing him at t =
// 1: with a duration of 1 and frames of 0.25 s he is placed at 0, 0.25, 0.5 and 0.75, and the warp
// makes the landing exact. A duration of zero skips the loop, so nothing is divided by it.
engine::Routine PlayerController::SeaJump(Vec3 landingTarget) {
  // The block outlasts this routine: ShipJump lifts it when he is back on deck.
  BlockShipVisibility(true);
  if (engine::NavMeshAgent* a = agent.Get()) a->updatePosition = false;
  characterAnimator->StartWaterJumpAnimation();
  const Vec3 start = transform().position();
  Vec3 last = start;
  float elapsed = 0;
  bool splashed = false;
  while (elapsed < seaJumpDuration) {
    const float t = elapsed / seaJumpDuration;
    // The vertical curve scales the height left above the landing. From x 2, y 4 to x 10, y 0 with
    // linear curves, t = 0.5 gives x 6, y 2. The z is the landing's from the first step, which is
    // why the target must share the captain's z.
    const Vec3 at{start.x + (landingTarget.x - start.x) * seaJumpHorizontalCurve.Evaluate(t),
                  landingTarget.y + (start.y - landingTarget.y) * seaJumpVerticalCurve.Evaluate(t),
                  landingTarget.z};
    transform().SetPosition(at);
    elapsed += engine::Time::deltaTime();

    const Vec3 step = at - last;
    const float length = glm::length(step);
    // The length test also keeps the division below away from zero, as on the first pass, where he
    // may not have moved yet.
    if (engine::Transform* cradle = meshCradle.Get(); cradle && length > kDivePoseStep) {
      // Head first along the way he falls.
      const Vec3 up = step / length;
      const Vec3 forward = glm::cross(up, engine::kForward);
      // A step straight along the forward axis makes the cross product vanish and leaves no facing
      // to turn to; the cradle then keeps its last pose.
      if (glm::dot(forward, forward) > 1e-8f) cradle->SetRotation(engine::LookRotation(forward, up));
    }
    last = at;

    // The height is a world height, not one relative to the landing, and the flag limits the
    // splash to one per jump.
    if (!splashed && at.y < kSplashHeight) {
      splashed = true;
      if (engine::ParticleSystem* splash = splashEffect.Get()) splash->Play(true);
    }
    co_await engine::NextFrame();
  }
  // The tween runs on by itself; landing does not wait for the model to be upright.
  if (engine::Transform* cradle = meshCradle.Get())
    engine::tween::LocalRotateQuaternion(*cradle, engine::Quat(1, 0, 0, 0), kCradleReturnSeconds);
  if (engine::NavMeshAgent* a = agent.Get()) {
    a->updatePosition = true;
    a->Warp(landingTarget);
  }
  // Set only at the landing, so no ground ray is cast and no swimming effects start during the
  // fall, and OnPlunderLeft can recognise a dive under way.
  onPlunder = true;
  characterAnimator->FinishWaterJumpAnimation();
}

// The way back uses the sea jump's horizontal curve, but its vertical curve measures the climb
// already made: from y 0 to y 4, a linear curve at t = 0.25 gives y 1. As in the sea jump, the
// final warp supplies the exact landing.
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
  // Held true through the whole climb; cleared earlier, the climb would look like a dive to
  // OnPlunderLeft and be started again.
  onPlunder = false;
  BlockShipVisibility(false);
  characterAnimator->ReturnToMovementAnimation();
}

// The result keeps its length: from a captain at (1, 5, 2) to an origin at (4, 0, 6) it is (3, 0,
// 4), five units long.
Vec3 PlayerController::GetProjectedDir(const Vec3& origin) const {
  const Vec3 at = transform().position();
  return {origin.x - at.x, 0, origin.z - at.z};
}

engine::Transform* PlayerController::PlayerSpawnPoint() const {
  const CaptainsShip* ship = Role<CaptainsShip>::Get();
  return ship ? ship->CaptainSpawnPoint() : nullptr;
}

bool PlayerController::IsShipBattling() const {
  const CaptainsShip* ship = Role<CaptainsShip>::Get();
  return ship && ship->IsBattling();
}

engine::Event<>* PlayerController::HarborEnteredEvent() const {
  CaptainsShip* ship = Role<CaptainsShip>::Get();
  return ship ? &ship->HarborEntered() : nullptr;
}

engine::Event<>* PlayerController::PlunderLeftEvent() const {
  CaptainsShip* ship = Role<CaptainsShip>::Get();
  return ship ? &ship->PlunderLeft() : nullptr;
}

void PlayerController::OnPlunderLeft() {
  // The two flags give four cases: off the ship and still means jump back, off the ship and
  // jumping means he is already climbing, aboard and jumping means a dive to turn round, aboard
  // and still means nothing to do.
  const bool jumping = IsRoutineRunning(jump_);
  // In the water or on the island, or on the way down into it; a jump back aboard runs on.
  const bool offShip = onPlunder ? !jumping : jumping;
  const engine::Transform* spawn = PlayerSpawnPoint();
  if (!offShip || !spawn) return;
  // Needed for the interrupted dive: ShipJump does not touch the cradle, so he would climb back
  // head first.
  StopJump();
  JumpToShip(spawn->position());
}

void PlayerController::OnTriggerEnter(engine::Collider& other) {
  const engine::Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  // The first source entered stays remembered until it is left, destroyed or forgotten; entering a
  // second one meanwhile has no effect.
  if (!ballSource) {
    if (CannonballSource* source = body->gameObject().GetComponent<CannonballSource>()) {
      // Kept as a component so the reference can follow the object's lifetime;
      // RememberedBallSource casts it back to the role.
      ballSource = dynamic_cast<engine::Component*>(source);
      ballPickupTimestamp = engine::Time::time();
    }
  }
  if (!cannon) {
    CannonLoading* found = body->gameObject().GetComponent<CannonLoading>();
    auto* host = dynamic_cast<engine::Component*>(found);
    // Loadability is asked at entry only. A cannon that fails here is not remembered, and he has
    // to enter its trigger again.
    if (host && host->gameObject().activeInHierarchy() && found->IsLoadable()) cannon = host;
  }
}

void PlayerController::OnTriggerExit(engine::Collider& other) {
  const engine::Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  // Compared by object, so leaving some other trigger does not forget the source he is still
  // standing in.
  if (const engine::Component* source = ballSource.Get();
      source && &source->gameObject() == &body->gameObject())
    ballSource = nullptr;
  if (const engine::Component* gun = cannon.Get(); gun && &gun->gameObject() == &body->gameObject())
    cannon = nullptr;
}

CannonLoading* PlayerController::RememberedCannon() const {
  return dynamic_cast<CannonLoading*>(cannon.Get());
}

CannonballSource* PlayerController::RememberedBallSource() const {
  return dynamic_cast<CannonballSource*>(ballSource.Get());
}

bool PlayerController::CarriesCannonballs() const {
  StackController* carried = stack.Get();
  return carried && !carried->IsEmpty();
}

// Up to three steps per call, each moving at most one ball: pick up, load the cannon, fill a
// storage. Each step reads the stack anew, so a ball picked up here can be loaded in the same
// call.
void PlayerController::UpdateCannonballs() {
  StackController* carried = stack.Get();
  if (!carried) return;
  if (CannonballSource* source = RememberedBallSource();
      source && !carried->IsFull() && source->HasBalls() && IsShipBattling()) {
    if (const engine::GameObject* prefab = ballPrefab.Get()) {
      // From the stage's pool of cannonballs when it has one: a battle fetches and spends many.
      const Vec3 at = ballSource->transform().position() + Vec3{0, kBallSpawnHeight, 0};
      // Stays null when there is no pool or the pool hands nothing out; both cases fall back to a
      // fresh instance below.
      engine::GameObject* ball = nullptr;
      if (Pool* pool = PoolingManager::PoolFor(*prefab))
        if (StandardPoolable* pooled = pool->Request(at, prefab->transform().localRotation()))
          ball = &pooled->gameObject();
      if (!ball) {
        ball = engine::Instantiate(*prefab, nullptr);
        ball->SetActive(true);
        ball->transform().SetPosition(at);
      }
      // Taken from the source only once a ball exists, so a missing prefab costs the source
      // nothing.
      source->RemoveBall();
      carried->Push(&ball->transform());
      characterAnimator->SetCarrying(true);
      // With the source forgotten, the storage step below does not offer it a ball from the stack
      // just filled. He must walk in again to take more.
      if (carried->IsFull()) ballSource = nullptr;
      MediumHaptic();
    }
  }
  // A cannon that is ready to shoot takes no further ball, so one standing loaded does not drain
  // the stack.
  if (CannonLoading* gun = RememberedCannon(); gun && !carried->IsEmpty() && !gun->IsReadyToShoot()) {
    gun->Reload();
    if (engine::Transform* ball = carried->Pop()) StandardPoolable::Release(ball->gameObject());
    characterAnimator->SetCarrying(!carried->IsEmpty());
  }
  // StoreBall comes last in the condition because it acts: it is called only with a ball in hand,
  // and its answer decides whether that ball leaves the stack.
  if (CannonballSource* storage = RememberedBallSource();
      storage && !carried->IsEmpty() && storage->StoreBall()) {
    if (engine::Transform* ball = carried->Pop()) StandardPoolable::Release(ball->gameObject());
    characterAnimator->SetCarrying(!carried->IsEmpty());
  }
}

void PlayerController::DiscardAllCannonballs(bool animateCannonballs) {
  StackController* carried = stack.Get();
  if (!carried) return;
  // At x = -3 the balls fly to -12.5, at x = 3 to 12.5; exactly 0 counts as the positive side.
  const float sideX = transform().position().x < 0 ? -kThrowSideX : kThrowSideX;
  GameManager* host = GameManager::instance.Get();
  while (engine::Transform* ball = carried->Pop()) {
    // Without a game manager to host the flight, the balls are released on the spot even when
    // animation was asked for.
    if (animateCannonballs && host) {
      host->StartRoutine(ThrowBall(ball, sideX, cannonballDropCurve));
    } else {
      StandardPoolable::Release(ball->gameObject());
    }
  }
  characterAnimator->SetCarrying(false);
}

// Static, with its own copy of the curve, so the flight needs nothing from the captain once it has
// begun. From x 2, y 3 towards side 12.5 with a linear curve, halfway gives x 7.25, y 0.5.
engine::Routine PlayerController::ThrowBall(engine::Ref<engine::Transform> ball, float sideX,
                                            engine::AnimationCurve curve) {
  const engine::Transform* start = ball.Get();
  if (!start) co_return;
  // A pooled ball taken back meanwhile (the stage changing) belongs to its next life, not to this throw.
  StandardPoolable* pooled = start->gameObject().GetComponent<StandardPoolable>();
  const PoolTicket life(pooled);
  const Vec3 from = start->position();
  float elapsed = 0;
  while (true) {
    engine::Transform* at = ball.Get();
    // Asked again after every wait, since the ball can be destroyed or reused between frames.
    if (!at || (pooled && !life)) co_return;
    const float t = elapsed / kThrowSeconds;
    // The last step usually overshoots: 0.9 s elapsed gives t of about 1.06, and the clamp keeps
    // the ball from passing the side x.
    const float across = std::min(t, 1.0f);
    at->SetPosition(
        {from.x + (sideX - from.x) * across, from.y + (kThrowLandingY - from.y) * curve.Evaluate(t), from.z});
    if (elapsed >= kThrowSeconds) break;
    co_await engine::NextFrame();
    elapsed += engine::Time::deltaTime();
  }
  if (engine::Transform* done = ball.Get()) StandardPoolable::Release(done->gameObject());
}

// Compares the rigid body's object, so a collider on a child counts too when it is attached to the
// captain's body. No body or no captain gives false.
bool PlayerController::IsPlayer(const engine::Collider& collider) {
  const engine::Rigidbody* body = collider.attachedRigidbody();
  const PlayerController* captain = instance.Get();
  return body && captain && &body->gameObject() == &captain->gameObject();
}

// Reports only: being const, it leaves values out of bounds as they are.
void PlayerController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "swimLimit", swimLimit, 0.0f, 100.0f);
  bounds::Seconds(problems, "seaJumpDuration", seaJumpDuration, true);
  bounds::Seconds(problems, "shipJumpDuration", shipJumpDuration, true);
}

}  // namespace game
