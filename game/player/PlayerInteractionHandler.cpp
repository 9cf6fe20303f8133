/*
 * Parks the captain at a fishing, cooking or helming point, and takes him up to the crow's nest
 * and down again. While he is parked or climbing, his mover and agent are switched off so that
 * tweens and routines alone place him; giving control back warps the agent to wherever they left
 * him. Every movement is held in one of four handles that are stopped together before a new one
 * begins. Camera, joystick, spawner, collector and indicators are switched along the way, and a
 * missing one is passed over.
 */
#include "game/player/PlayerInteractionHandler.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/core/Role.h"
#include "game/input/JoystickManager.h"
#include "game/player/AgentMover.h"
#include "game/player/CaptainsShip.h"
#include "game/player/Lookout.h"
#include "game/player/WalkableAreaManager.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {

void PlayerInteractionHandler::Awake() {
  Register();
  if (IsStray()) return;
  agentMover = GetComponent<AgentMover>();
  agent = GetComponent<engine::NavMeshAgent>();
  characterAnimator.Find(gameObject());
}

void PlayerInteractionHandler::Start() {
  if (InputManager* input = InputManager::instance.Get())
    input->TouchStartEvent.Add(this, &PlayerInteractionHandler::OnTouchStart);
}

// The flag set here is what lets CancelBehaviours undo the parking later; the same holds for
// cooking and helming.
void PlayerInteractionHandler::ActivateFishing(engine::Transform* targetPoint) {
  ShowIdleIndicator(IdleIndicator::Fishing);
  fishing = true;
  SetRodShown(true);
  MoveToPosition(targetPoint);
}

void PlayerInteractionHandler::ActivateCooking(engine::Transform* targetPoint) {
  ShowIdleIndicator(IdleIndicator::Cooking);
  Cooking = true;
  MoveToPosition(targetPoint);
}

void PlayerInteractionHandler::ActivateHelming(engine::Transform* targetPoint) {
  ShowIdleIndicator(IdleIndicator::Helming);
  helming = true;
  MoveToPosition(targetPoint);
}

void PlayerInteractionHandler::MoveToPosition(engine::Transform* targetPoint) {
  SetDriven(false);
  // Steering is already off at this point, so without a target he stays parked where he stands
  // until CancelBehaviours.
  if (!targetPoint) return;
  StopMoves();
  // The point is projected onto the mesh so that the agent, switched on again later, is warped to
  // a place it can stand on.
  move_ = engine::tween::Move(transform(), WalkableAreaManager::ProjectToNavmesh(targetPoint->position()),
                              kParkSeconds);
  turn_ = engine::tween::RotateQuaternion(transform(), targetPoint->rotation(), kTurnSeconds);
}

void PlayerInteractionHandler::CancelBehaviours() {
  // Nothing happens unless one of the three activities is on, so a repeated call does not raise
  // the event again. Bird view is not among them and ends through DeActivateBirdView.
  if (!fishing && !Cooking && !helming) return;
  // The tweens must end before the agent is enabled, or they would go on moving him against it.
  StopMoves();
  HideIdleIndicator();
  SetDriven(true);
  fishing = false;
  Cooking = false;
  helming = false;
  SetRodShown(false);
  characterAnimator->ReturnToMovementAnimation();
  // Raised last, so listeners find the flags cleared and the captain free to walk.
  CancelEvent.Raise();
}

// Goes up in two legs: a tween along the rope to `targetPoint`, then NestArc from there to
// `sitPos`. The camera and the collector wait for the end of the second leg, while the spawner
// starts at once.
void PlayerInteractionHandler::ActivateBirdView(engine::Transform* targetPoint, engine::Transform* sitPos) {
  SetJoystickCradleShown(false);
  SetCollectibleSpawner(true);
  BirdViewing = true;
  SetDriven(false);
  // The switches above stay made without a target: the joystick is hidden and steering is off, but
  // he does not climb.
  if (!targetPoint) return;
  StopMoves();
  characterAnimator->StartRopeClimbAnimation();
  const engine::Vec3 top = targetPoint->position();
  // References instead of raw pointers, because the captain or the seat may be gone by the time
  // the climb completes.
  engine::Ref<PlayerInteractionHandler> self(this);
  engine::Ref<engine::Transform> seat(sitPos);
  move_ = engine::tween::Move(transform(), top, travelTimeToNest)
              .SetEase(engine::Ease::OutCubic)
              .OnComplete([self, seat, top] {
                // Keeping the handle lets StopMoves break off the second leg as well as the first.
                if (PlayerInteractionHandler* h = self.Get())
                  h->nestArc_ = h->StartRoutine(h->NestArc(top, seat));
              });
  turn_ = engine::tween::RotateQuaternion(transform(), targetPoint->rotation(), kTurnSeconds);
}

// Adds the time before placing him, so the first step already moves. With a landing time of 1 and
// frames of 0.4 s, t runs 0.4, 0.8, 1.2, and the last step goes straight on to the sitting
// animation without another wait.
engine::Routine PlayerInteractionHandler::NestArc(engine::Vec3 start, engine::Ref<engine::Transform> sitPos) {
  float elapsed = 0;
  while (elapsed < ropeLandingTime) {
    // Read anew on each step, so the arc follows a seat that moves with the ship. If the seat
    // vanishes, the routine ends without the sitting animation, camera or collector.
    const engine::Transform* seat = sitPos.Get();
    if (!seat) co_return;
    elapsed += engine::Time::deltaTime();
    const float t = ropeLandingTime > 0 ? elapsed / ropeLandingTime : 1.0f;
    transform().SetPosition(BramoUtilities::ParabolicLerp(start, seat->position(), kNestArcHeight, t));
    if (elapsed < ropeLandingTime) co_await engine::NextFrame();
  }
  // A landing time of zero skips the loop, so he is put on the seat directly.
  if (const engine::Transform* seat = sitPos.Get(); seat && ropeLandingTime <= 0)
    transform().SetPosition(seat->position());
  characterAnimator->StartBirdEyeAnimation();
  SetNestCamPriority(kNestCamPriority);
  SetSeaGoodsCollector(true);
}

void PlayerInteractionHandler::DeActivateBirdView(engine::Transform* landingPoint,
                                                  engine::Transform* /*sitPos*/) {
  engine::LogInfo(kDescentLog);
  // Also breaks off a climb or arc under way; the slide then starts from wherever he has got to.
  StopMoves();
  SetNestCamPriority(0);
  SetJoystickCradleShown(true);
  SetCollectibleSpawner(false);
  BirdViewing = false;
  if (!landingPoint) {
    // Without a landing point the slide is left out, and he gets control back where he is.
    afterSlide_ = StartRoutine(AfterSlide());
    return;
  }
  characterAnimator->StartRopeClimbAnimation();
  engine::Ref<PlayerInteractionHandler> self(this);
  move_ = engine::tween::Move(transform(), landingPoint->position(), RopeJumpTravelTime)
              .SetEase(engine::Ease::OutCubic)
              .OnComplete([self] {
                if (PlayerInteractionHandler* h = self.Get())
                  h->afterSlide_ = h->StartRoutine(h->AfterSlide());
              });
  turn_ = engine::tween::RotateQuaternion(transform(), landingPoint->rotation(), kTurnSeconds);
}

// The common end of both ways down. Control comes back here and not in DeActivateBirdView, because
// the slide must finish before the agent takes over his position.
engine::Routine PlayerInteractionHandler::AfterSlide() {
  characterAnimator->ReturnToMovementAnimation();
  SetDriven(true);
  SetNestCamPriority(0);
  SetSeaGoodsCollector(false);
  AnimateSailVisibility(false);
  // This wait is what makes the function a coroutine; without it there would be no Routine to
  // return.
  co_await engine::NextFrame();
}

// The routines are stopped along with the tweens because a finished tween hands over to one of
// them, so at any moment either kind may be in charge.
void PlayerInteractionHandler::StopMoves() {
  move_.Kill();
  turn_.Kill();
  StopRoutine(nestArc_);
  StopRoutine(afterSlide_);
}

void PlayerInteractionHandler::SetDriven(bool driven) {
  if (AgentMover* mover = agentMover.Get()) mover->SetEnabled(driven);
  if (engine::NavMeshAgent* a = agent.Get()) {
    a->SetEnabled(driven);
    // The agent is enabled first and warped second, the same order the captain's start-up uses;
    // its own position is out of date after the tweens.
    if (driven) a->Warp(transform().position());
  }
}

void PlayerInteractionHandler::SetNestCamPriority(int priority) {
  if (engine::VirtualCamera* cam = nestCam.Get()) cam->priority = priority;
}

void PlayerInteractionHandler::SetJoystickCradleShown(bool shown) {
  const JoystickManager* joystick = JoystickManager::instance.Get();
  if (!joystick) return;
  if (engine::ui::RectTransform* cradle = joystick->cradle.Get()) cradle->gameObject().SetActive(shown);
}

void PlayerInteractionHandler::ShowIdleIndicator(IdleIndicator kind) {
  if (IdleIndicators* indicators = Role<IdleIndicators>::Get()) indicators->Show(kind);
}

void PlayerInteractionHandler::HideIdleIndicator() {
  if (IdleIndicators* indicators = Role<IdleIndicators>::Get()) indicators->Hide();
}

void PlayerInteractionHandler::AnimateSailVisibility(bool visible) {
  if (CaptainsShip* ship = Role<CaptainsShip>::Get()) ship->AnimateSailVisibility(visible);
}

void PlayerInteractionHandler::SetCollectibleSpawner(bool running) {
  LookoutSpawner* spawner = Role<LookoutSpawner>::Get();
  if (!spawner) return;
  if (running)
    spawner->StartSpawning();
  else
    spawner->StopSpawning();
}

void PlayerInteractionHandler::SetSeaGoodsCollector(bool on) {
  const engine::GameObject* holder = seaGoodsCollector.Get();
  // Found through its interface on the named object; no object or no collector on it means nothing
  // is switched.
  if (LookoutCollector* collector = holder ? holder->GetComponent<LookoutCollector>() : nullptr)
    collector->ToggleState(on);
}

void PlayerInteractionHandler::SetRodShown(bool shown) {
  if (engine::GameObject* rod = fishingRod.Get()) rod->SetActive(shown);
}

void PlayerInteractionHandler::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Seconds(problems, "travelTimeToNest", travelTimeToNest, false);
  bounds::Seconds(problems, "RopeJumpTravelTime", RopeJumpTravelTime, false);
  bounds::Seconds(problems, "ropeLandingTime", ropeLandingTime, false);
}

}  // namespace game
