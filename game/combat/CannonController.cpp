/*
 * Runs the captain's turn at the cannon as two coroutines, one for taking it and one for leaving
 * it, each of which stops the other. Update unlocks the cannon once the enemy shoots; walking into
 * the area then offers the enter prompt, whose action starts the take. manned_ flips the moment a
 * change begins and guards against repeats, while inUse follows only after the change's wait and
 * gates aiming. Drags merely set goal rotations, and LateUpdate eases shaft and barrel toward
 * them.
 */
#include "game/combat/CannonController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/combat/CannonShootingController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/GameManager.h"
#include "game/input/JoystickManager.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/ship/PlayerShipManager.h"

namespace game {

namespace {

using Kind = InteractionCanvasManager::InteractionType;

bool ShipBattling() {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  return ship && ship->IsBattling();
}

InteractionCanvasController* PromptOf(Kind kind) {
  const InteractionCanvasManager* prompts = InteractionCanvasManager::instance.Get();
  return prompts ? prompts->GetInteraction(kind) : nullptr;
}

}  // namespace

void CannonController::Fields(engine::FieldVisitor& v) {
  v("cannonShaft", cannonShaft);
  v("cannonBarrel", cannonBarrel);
  v("usePoint", usePoint);
  v("CannonCam", CannonCam);
  v("sensitivity", sensitivity);
}

void CannonController::Awake() {
  shootingController = GetComponent<CannonShootingController>();
  collisionSignaller = gameObject().GetComponentInParent<PlayerCollisionSignaller>(true);
  // The cannon camera starts at the bottom priority, so it does not take over the view before the
  // cannon is taken.
  SetCamPriority(0);
}

void CannonController::Start() {
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &CannonController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &CannonController::OnPlayerExited);
  }
  if (InputManager* input = InputManager::instance.Get())
    input->TouchContinueEvent.Add(this, &CannonController::OnTouchContinue);
  if (GameManager* game = GameManager::instance.Get())
    game->LevelFailedEvent.Add(this, &CannonController::OnLevelFailed);
}

void CannonController::Update() {
  // Clearing isActive here makes the next battle start with the cannon locked again.
  // ActivateCannonCanvas clears manned_, so the leave begins once rather than on every frame
  // outside a battle.
  if (!ShipBattling()) {
    isActive = false;
    if (manned_) ActivateCannonCanvas();
    return;
  }
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  const EnemyShipController* enemy = battle ? battle->activeEnemyShip.Get() : nullptr;
  // This only ever switches on: once the enemy has fired, the cannon stays available until the
  // battle ends, even if enemyShoot drops or the enemy ship is gone.
  if (enemy && enemy->enemyShoot) isActive = true;
}

void CannonController::LateUpdate() {
  // The cap keeps a slow frame from overshooting the aim: a 0.25 s frame would give 8 * 0.25 = 2,
  // cut to 1, which lands exactly on the goal. A 0.02 s frame covers 0.16 of what remains.
  const float step = std::min(1.0f, kAimFollowRate * engine::Time::deltaTime());
  if (engine::Transform* shaft = cannonShaft.Get())
    shaft->SetLocalRotation(engine::Slerp(shaft->localRotation(), shaftRot, step));
  if (engine::Transform* barrel = cannonBarrel.Get())
    barrel->SetLocalRotation(engine::Slerp(barrel->localRotation(), barrelRot, step));
}

bool CannonController::OnBattleSide() const {
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  if (!battle) return false;
  // The side is read from the present world position; x of exactly 0 counts as right.
  const bool left = transform().position().x < 0;
  return left == (battle->side == ShipBattleVoyage::Side::Left);
}

bool CannonController::IsValidForPlayer() const {
  return ShipBattling() && isActive;
}

void CannonController::OnPlayerEntered() {
  if (!ShipBattling() || !isActive || !OnBattleSide() || manned_) return;
  // Kept in the field so that leaving the area, or taking the cannon, can withdraw this same
  // prompt.
  interaction = PromptOf(Kind::CptCannonEnter);
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &CannonController::SetCannonInUse, &CannonController::IsValidForPlayer, &transform());
}

void CannonController::OnPlayerExited() {
  HidePrompt(interaction.Get());
}

void CannonController::HidePrompt(InteractionCanvasController* prompt) {
  // Prompts are shared between lenders, so one is hidden only while this cannon holds it;
  // otherwise leaving here could remove a prompt another object is showing.
  if (prompt && prompt->lender() == this) prompt->Hide();
}

void CannonController::SetCannonInUse() {
  if (manned_) return;
  manned_ = true;
  // A leave still waiting out its second must be stopped, or its end would clear inUse and give
  // the captain back to the joystick while he mans the cannon.
  StopRoutine(leave_);
  RestartRoutine(take_, SetCannonInUseRoutine());
}

void CannonController::ActivateCannonCanvas() {
  if (!manned_) return;
  manned_ = false;
  // Stopping the take matters when he leaves within its first second: its tail would otherwise
  // offer the leave prompt and set inUse after he has gone.
  StopRoutine(take_);
  RestartRoutine(leave_, DeactivateCannonCanvas());
}

bool CannonController::IsValidForFPS() {
  // Once the battle is over the next update puts him off (not from inside the prompt's own call).
  return ShipBattling();
}

void CannonController::OnLevelFailed() {
  // The fail camera must not sit under the cannon's, and the captain must not stay parked here.
  ActivateCannonCanvas();
}

void CannonController::SetCaptainDriven(bool driven) {
  PlayerController* captain = PlayerController::instance.Get();
  if (!captain) return;
  // Mover and agent are off while he is at the cannon, so neither competes with the tween that
  // places him at the use point.
  if (AgentMover* mover = captain->mover.Get()) mover->SetEnabled(driven);
  if (engine::NavMeshAgent* agent = captain->agent.Get()) {
    agent->SetEnabled(driven);
    // The tween moved his transform while the agent was disabled, so the agent is put where he
    // stands now before it steers him again.
    if (driven) agent->Warp(captain->transform().position());
  }
  if (JoystickManager* joystick = JoystickManager::instance.Get()) joystick->SetActive(driven);
}

void CannonController::SetCamPriority(int priority) {
  if (engine::VirtualCamera* cam = CannonCam.Get()) cam->priority = priority;
}

engine::Routine CannonController::SetCannonInUseRoutine() {
  SetCaptainDriven(false);
  SetCamPriority(kLivePriority);
  PlayerController* captain = PlayerController::instance.Get();
  // The seat's position is read once, here. Without a use point he mans the cannon from where he
  // stands.
  if (const engine::Transform* seat = usePoint.Get(); captain && seat) {
    placeTween_.Kill();
    placeTween_ = engine::tween::Move(captain->transform(), seat->position(), kMoveToUsePoint);
  }
  HidePrompt(interaction.Get());
  // The one-second wait outlasts the 0.3 s slide to the use point, so he is in place before the
  // leave prompt appears and drags start to aim.
  co_await engine::WaitSeconds(kChangeSeconds);
  interaction = PromptOf(Kind::CptCannonLeave);
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &CannonController::ActivateCannonCanvas, &CannonController::IsValidForFPS,
                 &transform());
  inUse = true;
}

engine::Routine CannonController::DeactivateCannonCanvas() {
  HidePrompt(PromptOf(Kind::CptCannonLeave));
  interaction = PromptOf(Kind::CptCannonEnter);
  HidePrompt(interaction.Get());
  SetCamPriority(0);
  // If he leaves during the slide, the tween must not go on pulling him toward the seat.
  placeTween_.Kill();
  co_await engine::WaitSeconds(kChangeSeconds);
  inUse = false;
  // The camera drops back at once, but control returns only after the wait, so he cannot walk off
  // during the change of view.
  SetCaptainDriven(true);
}

void CannonController::OnTouchContinue(InputManager::TouchData data) {
  if (!inUse) return;
  // The running angle itself is clamped, so dragging past a limit stores no excess and dragging
  // back responds at once. From 0, a delta of 0.5 at sensitivity 90 adds 45 degrees and is held at
  // 40. Both angles survive leaving, so the next turn resumes the old aim.
  xRotation = std::clamp(xRotation + data.frameDelta.y * sensitivity, kMinPitch, kMaxPitch);
  yRotation = std::clamp(yRotation + data.frameDelta.x * sensitivity, -kMaxYaw, kMaxYaw);
  shaftRot = engine::Euler(0, yRotation, 0);
  // Yaw turns the shaft and pitch the barrel, each about its own local axis; pitch is negated, so
  // an xRotation of 40 becomes -40 about x.
  barrelRot = engine::Euler(-xRotation, 0, 0);
}

}  // namespace game
