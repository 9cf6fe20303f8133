/*
 * Drives the voyage by moving the world around a ship that stays in place. SetState picks the
 * movement function that Update runs each frame and the sway to aim for, and starts the routines
 * that bring the ship to rest. Trigger contacts lead from the sea into a harbor, plunder or
 * battle; LeaveHarbor and LeaveVoyageArea lead back out. Entered events for a stop come only after
 * the ship has settled, so listeners can rely on a still world. The same class swaps the active
 * ship for the next one in a long routine run at the harbor.
 */
#include "game/ship/PlayerShipManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/DayOfPlay.h"
#include "game/core/Role.h"
#include "game/core/StoredNumber.h"
#include "game/player/PlayerController.h"
#include "game/player/ScreenFader.h"
#include "game/services/Analytics.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/WorldTransform.h"
#include "game/util/ContentBounds.h"

namespace game {

using engine::Vec3;
using State = PlayerShipManager::ShipMovementState;

namespace {
// Preview cameras of the swap are live at this priority and idle at 0.
constexpr int kPreviewPriority = 99;
constexpr float kSwapPause = 1.0f;
constexpr float kScreenFadeDuration = 0.5f;
// A little longer than the fade itself, so the screen is fully dark before the world and captain
// are moved.
constexpr float kScreenFadeWait = 0.55f;
}  // namespace

void PlayerShipManager::Awake() {
  Register();
  if (IsStray()) return;
  Role<CaptainsShip>::Take(*this);
  const int count = static_cast<int>(ships.size());
  // A stored index from a longer ship list (or a damaged save) lands on the nearest ship we have.
  activeShipIndex = count > 0 ? LoadStoredInt("PlayerShipManager", activeShipIndexKey, 0, 0, count - 1) : 0;
  ActivateOnly(activeShipIndex);
}

// Switches the others off before the chosen one on, so two ships are not active together. An index
// outside the list leaves activeShip empty and every ship off.
void PlayerShipManager::ActivateOnly(int index) {
  for (size_t i = 0; i < ships.size(); ++i)
    if (ShipController* s = ships[i].Get(); s && static_cast<int>(i) != index)
      s->gameObject().SetActive(false);
  activeShip =
      index >= 0 && index < static_cast<int>(ships.size()) ? ships[static_cast<size_t>(index)] : nullptr;
  if (ShipController* s = activeShip.Get()) s->gameObject().SetActive(true);
}

void PlayerShipManager::Start() {
  SetState(State::Voyaging);
}

void PlayerShipManager::Update() {
  if (ActiveMovementFunction) (this->*ActiveMovementFunction)();
  const float dt = engine::Time::deltaTime();
  // Eases towards the target by a share of the gap: at a frame of 0.05 s a tenth of it is closed.
  // The cap at 1 keeps a frame longer than half a second from overshooting.
  swayCoeff += (targetSwayCoeff - swayCoeff) * std::min(1.0f, 2.0f * dt);
  const float angle = std::sin(engine::Time::time() * swaySpeed) * swayAngle * swayCoeff;
  if (WorldTransform* world = WorldTransform::instance.Get()) world->SetRotation(engine::Euler(0, 0, angle));
}

void PlayerShipManager::TranslateWorld(const Vec3& delta) {
  if (WorldTransform* world = WorldTransform::instance.Get()) world->Translate(delta);
}

void PlayerShipManager::VoyagingMovement() {
  const WorldTransform* world = WorldTransform::instance.Get();
  const engine::Transform* anchor = world ? world->positionTarget.Get() : nullptr;
  if (!anchor) return;
  const float dt = engine::Time::deltaTime();
  // The world is pushed back towards x = 0 in proportion to its drift, a positive x giving a
  // negative shift. The clamp limits how fast a large drift is corrected.
  const float x = std::clamp(anchor->position().x, -kMaxSideDrift, kMaxSideDrift);
  TranslateWorld({-kSideCorrection * travelSpeed * dt * x, 0, -travelSpeed * dt});
}

void PlayerShipManager::HarborApproachMovement() {
  Vec3 d = GetDirectionToHarbor();
  const float step = travelSpeed * engine::Time::deltaTime();
  const float length = glm::length(d);
  // With 3 units left and a step of 0.5, d is scaled by a sixth; with 0.3 left the whole remainder
  // is covered and the ship is idle. A zero distance takes the second branch too, which avoids
  // dividing by zero.
  if (length > step) {
    d *= step / length;
  } else {
    SetState(State::IdleAtHarbor);
  }
  TranslateWorld(-d);
}

// The voyage's legal moves: out of the harbor to sea, from sea into a stop or home, and from a stop
// back to sea. Voyaging again while voyaging is the first state being set at start.
bool PlayerShipManager::CanEnter(ShipMovementState from, ShipMovementState to) {
  // A stop cannot lead straight home: from Plundering or ShipBattle only Voyaging is accepted, so
  // the ship puts to sea before it can enter the harbor.
  switch (to) {
    case State::Voyaging:
      return from != State::EnteringHarbor;
    case State::EnteringHarbor:
    case State::Plundering:
    case State::ShipBattle:
      return from == State::Voyaging;
    case State::IdleAtHarbor:
      return from == State::EnteringHarbor;
  }
  return false;
}

void PlayerShipManager::SetState(ShipMovementState newState) {
  ENGINE_ASSERT(CanEnter(movementState, newState), "the ship entered a movement state it cannot come from");
  // Checked against the old state, so it has to come before the assignment.
  if (movementState == State::Voyaging) HideWindlines();
  movementState = newState;
  switch (newState) {
    case State::Voyaging:
      ActiveMovementFunction = &PlayerShipManager::VoyagingMovement;
      targetSwayCoeff = 1;
      break;
    case State::EnteringHarbor:
      ActiveMovementFunction = &PlayerShipManager::HarborApproachMovement;
      targetSwayCoeff = 0;
      break;
    case State::IdleAtHarbor:
      ActiveMovementFunction = nullptr;
      targetSwayCoeff = 0;
      if (ShipController* s = activeShip.Get()) s->ShowHarborSequence();
      // HarborEnteredEvent is not raised here but by this routine, once the sway has died down.
      StartRoutine(SwayStopRoutine());
      break;
    case State::Plundering:
    case State::ShipBattle:
      ActiveMovementFunction = nullptr;
      StartRoutine(
          ShipStopRoutine(newState == State::Plundering ? &PlunderEnteredEvent : &ShipBattleEnteredEvent));
      // Raised as the slowing begins; the plunder or battle event follows from the routine when
      // the ship has stopped.
      VoyageAreaEnteredEvent.Raise();
      break;
  }
}

// Slows the world linearly from travelSpeed to nothing over kStopDuration: halfway through, it
// moves at half speed, so the ship covers about half of what it would at full speed. The sway
// target falls along with it. The event passed in is raised one frame after the stop.
engine::Routine PlayerShipManager::ShipStopRoutine(engine::Event<>* completion) {
  float t = 0;
  while (t < kStopDuration) {
    const float left = 1.0f - t / kStopDuration;
    TranslateWorld({0, 0, -travelSpeed * left * engine::Time::deltaTime()});
    targetSwayCoeff = left;
    co_await engine::NextFrame();
    t += engine::Time::deltaTime();
    // Tried again on later frames until a frame is long enough to give a guess.
    if (!restKnown_) GuessRest(t);
  }
  targetSwayCoeff = 0;
  // Update only eases towards the target, so the remaining sway is cut to zero here; the frame
  // after it lets the world be set level before the event.
  swayCoeff = 0;
  co_await engine::NextFrame();
  // The guess serves only while the ship is slowing, so it is withdrawn before listeners run.
  restKnown_ = false;
  completion->Raise();
}

void PlayerShipManager::GuessRest(float t) {
  // Step for step as the slowing goes on from `t`, at this frame's length (the contact that began
  // it came in a physics step, whose length may differ).
  const WorldTransform* world = WorldTransform::instance.Get();
  const engine::Transform* anchor = world ? world->positionTarget.Get() : nullptr;
  const float dt = engine::Time::deltaTime();
  // Also turns away a zero frame, as when time is frozen, which would keep the loop below from
  // ending. The bound keeps it to at most about 4096 steps.
  if (!anchor || !(dt > kStopDuration / 4096)) return;  // a frame too short to step through: no guess
  restAnchorPosition_ = anchor->localPosition();
  for (float s = t; s < kStopDuration; s += dt)
    restAnchorPosition_ = restAnchorPosition_ + Vec3(0, 0, -travelSpeed * (1.0f - s / kStopDuration) * dt);
  restKnown_ = true;
}

engine::Routine PlayerShipManager::SwayStopRoutine() {
  // SetState has put the sway target at 0, so Update brings swayCoeff down to this threshold.
  co_await engine::WaitUntil([this] { return swayCoeff < kSwayRestCoeff; });
  co_await engine::NextFrame();
  // The roll turns the world and with it the mooring, so the offset left after it has calmed is
  // closed here, before anyone is told of the arrival.
  TranslateWorld(-GetDirectionToHarbor());
  co_await engine::NextFrame();
  HarborEnteredEvent.Raise();
}

// Areas are recognised by the object that holds the rigid body, not by the collider touched. New
// areas are taken up only while voyaging, so a contact during a stop or an approach changes
// nothing.
void PlayerShipManager::OnTriggerEnter(engine::Collider& other) {
  engine::Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  const engine::GameObject& area = body->gameObject();
  if (area.GetComponent<HarborManager>()) {
    if (movementState == State::Voyaging) SetState(State::EnteringHarbor);
    return;
  }
  // An area just left may still be touching the ship when voyaging resumes; without this it would
  // be entered again.
  if (&area == lastVoyageArea_.Get()) return;
  if (PlunderVoyage* plunder = area.GetComponent<PlunderVoyage>()) {
    if (movementState == State::Voyaging) {
      lastVoyageArea_ = &plunder->gameObject();
      SetState(State::Plundering);
      // Set after SetState, so VoyageAreaEnteredEvent, raised inside it, comes before
      // GetActivePlunder knows this area. PlunderEnteredEvent comes at least a frame later and
      // finds it set.
      activePlunder = plunder;
    }
    return;
  }
  if (movementState != State::Voyaging) return;
  // ShipBattleLink is found by casting each component, and the first match is taken as the battle.
  for (const auto& c : area.components()) {
    if (!dynamic_cast<ShipBattleLink*>(c.get())) continue;
    engine::Ref<engine::Component> battle(c.get());
    lastVoyageArea_ = &c->gameObject();
    SetState(State::ShipBattle);
    activeShipBattle = battle;
    currentEnemyShip = battle;
    return;
  }
}

void PlayerShipManager::LeaveHarbor() {
  lastVoyageArea_ = nullptr;  // a new voyage may meet yesterday's areas again
  Analytics::LevelStarted(CurrentDay());
  if (ShipController* s = activeShip.Get()) s->AnimateSailVisibility(false);
  // The state changes before the event, so listeners to HarborLeftEvent already see the ship
  // voyaging.
  SetState(State::Voyaging);
  HarborLeftEvent.Raise();
}

// The left events are raised while the state and activePlunder still describe the area, so
// listeners can ask what is being left. The battle reference is not cleared here, which is why
// IsBattling checks the state as well.
void PlayerShipManager::LeaveVoyageArea() {
  VoyageAreaLeftEvent.Raise();
  if (movementState == State::Plundering) PlunderLeftEvent.Raise();
  if (movementState == State::ShipBattle) ShipBattleLeftEvent.Raise();
  SetState(State::Voyaging);
  activePlunder = nullptr;
}

void PlayerShipManager::ShipBattleFinished() {
  ShipBattleWonEvent.Raise();
}

void PlayerShipManager::ShowWindlines() {
  if (engine::ParticleSystem* fx = windlines.Get()) fx->Play(true);
}

void PlayerShipManager::HideWindlines() {
  if (engine::ParticleSystem* fx = windlines.Get()) fx->Stop(true);
}

// Empty when there is no battle or its component has gone, as the cast of a null pointer is null.
ShipBattleLink* PlayerShipManager::GetActiveBattle() const {
  return dynamic_cast<ShipBattleLink*>(activeShipBattle.Get());
}

// Gives the anchor's predicted local position while the ship slows to a stop. Before a guess is
// made and after the stop it returns false and leaves the argument untouched.
bool PlayerShipManager::StopRestPosition(Vec3& anchorPosition) const {
  if (!restKnown_) return false;
  anchorPosition = restAnchorPosition_;
  return true;
}

PlunderVoyage* PlayerShipManager::GetActivePlunder() const {
  return activePlunder.Get();
}

bool PlayerShipManager::IsBattling() const {
  const ShipBattleLink* battle = GetActiveBattle();
  return battle && !battle->IsDead() && movementState == State::ShipBattle;
}

engine::Transform* PlayerShipManager::CaptainSpawnPoint() const {
  const ShipController* ship = activeShip.Get();
  return ship ? ship->playerSpawnPoint.Get() : nullptr;
}

void PlayerShipManager::AnimateSailVisibility(bool visible) {
  if (ShipController* ship = activeShip.Get()) ship->AnimateSailVisibility(visible);
}

void PlayerShipManager::FadeScreen(bool in, float duration) {
  ScreenFader* fader = Role<ScreenFader>::Get();
  if (!fader) return;
  if (in)
    fader->FadeInScreen(duration);
  else
    fader->FadeOutScreen(duration);
}

// Compares the object holding the rigid body with the manager's own, so any collider attached to
// that body counts as the ship. Without a body or a live manager the answer is false.
bool PlayerShipManager::IsPlayerShip(const engine::Collider& collider) {
  const engine::Rigidbody* body = collider.attachedRigidbody();
  const PlayerShipManager* ship = instance.Get();
  return body && ship && &body->gameObject() == &ship->gameObject();
}

void PlayerShipManager::DealDirectDamageToEnemyShip(float damage) {
  if (ShipBattleLink* battle = GetActiveBattle()) battle->TakeDamageFromPlayer(damage, false);
}

// The level offset from the ship's anchor point to the mooring; moving the world by its negative
// makes the two meet. With the mooring at z = 70 and the ship's point at z = 5 it is 65, and the
// world moves back by 65. Height is ignored, and a missing point gives zero, which reads as
// already moored.
Vec3 PlayerShipManager::GetDirectionToHarbor() const {
  const HarborManager* harbor = HarborManager::instance.Get();
  const engine::Transform* mooring = harbor ? harbor->shipAnchorPoint.Get() : nullptr;
  const ShipController* ship = activeShip.Get();
  const engine::Transform* shipPoint = ship ? ship->harborAnchorPoint.Get() : nullptr;
  if (!mooring || !shipPoint) return Vec3(0);
  Vec3 d = mooring->position() - shipPoint->position();
  d.y = 0;
  return d;
}

void PlayerShipManager::UpgradeToNextShip() {
  // One swap at a time: a second request during a running one is ignored, as is a request on the
  // last ship (index 2 of 3).
  if (IsUpgrading()) return;
  if (activeShipIndex + 1 >= static_cast<int>(ships.size())) return;
  StartRoutine(upgrade_, UpgradeRoutine());
}

// Swaps the ships in stages: hold the captain and show the old ship, fade it out, switch to the
// new one and fade that in, then move the world and captain behind a dark screen. Ships and
// cameras are kept as Refs and fetched again after each wait, since they may be destroyed in
// between.
engine::Routine PlayerShipManager::UpgradeRoutine() {
  engine::Ref<ShipController> oldShip = activeShip;
  engine::Ref<engine::VirtualCamera> oldCam = oldShip ? oldShip->PreviewCam() : nullptr;
  if (PlayerController* captain = PlayerController::instance.Get()) captain->HoldForShipSwap();
  TogglePanels(false);
  if (engine::VirtualCamera* cam = oldCam.Get()) {
    cam->priority = kPreviewPriority;
    // Off the old ship, so the shot outlives it.
    cam->transform().SetParent(nullptr);
  }
  if (ShipController* s = oldShip.Get()) s->AnimateSailVisibility(true);
  if (HarborBridgeController* bridges = HarborBridgeController::instance.Get()) bridges->RetractBridge();
  co_await engine::WaitSeconds(kSwapPause);

  if (ShipController* s = oldShip.Get()) co_await engine::WaitSeconds(s->ShipFade(false));

  const int next = activeShipIndex + 1;
  if (next >= static_cast<int>(ships.size())) co_return;
  if (ShipController* s = oldShip.Get()) s->gameObject().SetActive(false);
  if (engine::VirtualCamera* cam = oldCam.Get()) cam->priority = 0;
  activeShipIndex = next;
  // Set before the event below and before the world is moved, because GetDirectionToHarbor
  // measures from the active ship.
  activeShip = ships[static_cast<size_t>(next)];
  // Stored at once: a purchase already paid for survives the game being killed mid-swap.
  engine::Prefs::SetInt(activeShipIndexKey, activeShipIndex);
  engine::Ref<ShipController> newShip = activeShip;
  engine::Ref<engine::VirtualCamera> newCam;
  if (ShipController* s = newShip.Get()) {
    s->gameObject().SetActive(true);
    ActiveShipChangedEvent.Raise(*s);
  }
  // Fetched again because a listener to the event may have removed the ship.
  if (ShipController* s = newShip.Get()) {
    s->SetStartWithSails(true);
    newCam = s->PreviewCam();
    if (engine::VirtualCamera* cam = newCam.Get()) cam->priority = kPreviewPriority;
    co_await engine::WaitSeconds(s->ShipFade(true));
  }

  co_await engine::WaitSeconds(kSwapPause);
  FadeScreen(false, kScreenFadeDuration);
  co_await engine::WaitSeconds(kScreenFadeWait);

  // The new ship's anchor point may lie elsewhere than the old one's, so the world is lined up
  // afresh. This comes before the captain is set down, so the spawn point is used with the world
  // in its final place.
  TranslateWorld(-GetDirectionToHarbor());
  if (PlayerController* captain = PlayerController::instance.Get()) {
    const ShipController* s = newShip.Get();
    captain->SetDownOnSwappedShip(s ? s->playerSpawnPoint.Get() : nullptr);
  }
  // The preview gives up the view while the screen is still dark, which hides the camera change.
  if (engine::VirtualCamera* cam = newCam.Get()) cam->priority = 0;
  if (ShipController* s = newShip.Get()) s->SetSailVisibility(false);
  co_await engine::WaitSeconds(kSwapPause);

  FadeScreen(true, kScreenFadeDuration);
  if (ShipController* s = newShip.Get())
    if (HarborBridgeController* bridges = HarborBridgeController::instance.Get())
      bridges->ExtendBridge(s->shipType);
  if (PlayerController* captain = PlayerController::instance.Get()) captain->ReleaseAfterShipSwap();
  TogglePanels(true);
  // Detached from the old ship at the start, so nothing else takes this camera away with the ship.
  if (engine::VirtualCamera* cam = oldCam.Get()) engine::Destroy(&cam->gameObject());
}

// Reports content values out of bounds; the sway angle has to lie between 0 and 90 degrees.
void PlayerShipManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Rate(problems, "travelSpeed", travelSpeed);
  bounds::Range(problems, "swayAngle", swayAngle, 0.0f, 90.0f);
  bounds::Rate(problems, "swaySpeed", swaySpeed);
}

}  // namespace game
