/*
 * Lends the viewing prompt to this spot while the captain stands in its trigger; a tap on it sends
 * him up into bird view. Whether he is up depends on two flags: lookingOut_, set here by Viewing,
 * and the captain's own BirdViewing. Update drops the first once the second is gone, so a descent
 * begun elsewhere ends the stay here too. Disabling and destroying both go through BringDown.
 */
#include "game/activities/CrowNestController.h"

#include "engine/core/GameObject.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/RopeController.h"
#include "game/activities/ViewPointController.h"
#include "game/core/Logger.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"

namespace game {

void CrowNestController::Awake() {
  BaseArcadeInteraction::Awake();
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

void CrowNestController::Start() {
  BaseArcadeInteraction::Start();
  ropeController = GetComponentInChildren<RopeController>(true);
  viewPointController = GetComponentInChildren<ViewPointController>(true);
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &CrowNestController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &CrowNestController::OnPlayerExited);
  }
  TakePrompt(InteractionCanvasManager::InteractionType::Viewing);
}

void CrowNestController::OnPlayerEntered() {
  // Checked once on entry; after that the prompt asks IsValid every frame, so a ship that stops
  // meanwhile leaves the prompt up but its button dead.
  if (!isActive || !IsValid()) return;
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &CrowNestController::Viewing, &CrowNestController::IsValid, &transform());
}

void CrowNestController::OnPlayerExited() {
  HidePrompt();
}

bool CrowNestController::IsValid() const {
  if (!IsShipVoyaging()) return false;
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  const engine::NavMeshAgent* agent = captain ? captain->agent.Get() : nullptr;
  return agent && agent->enabled();
}

bool CrowNestController::IsLookingOut() const {
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  return lookingOut_ && captain && captain->BirdViewing;
}

void CrowNestController::Viewing() {
  PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  if (!captain) return;
  captain->nestCam = nestCam;
  HidePrompt();
  if (RopeController* rope = ropeController.Get()) rope->SetRopePositionToHand();
  lookingOut_ = true;
  captain->ActivateBirdView(ViewPoint.Get(), sittingPos.Get());
  const PlayerShipManager* ships = PlayerShipManager::instance.Get();
  if (ShipController* ship = ships ? ships->activeShip.Get() : nullptr) ship->AnimateSailVisibility(true);
  Logger::Log(kClimbLog);
}

void CrowNestController::Update() {
  if (!lookingOut_) return;
  if (!IsLookingOut()) {
    lookingOut_ = false;
    return;
  }
  // Without the view point nothing would ever offer him the way down.
  if (!viewPointController) BringDown();
}

void CrowNestController::BringDown() {
  if (!IsLookingOut()) {
    lookingOut_ = false;
    return;
  }
  // Cleared before the descent starts, so an OnDestroy that follows OnDisable finds nothing left
  // to do and does not send him down twice.
  lookingOut_ = false;
  if (ViewPointController* viewPoint = viewPointController.Get()) {
    // With a view point the descent is handed over to it, and this method leaves the rope and the
    // bird view alone.
    viewPoint->CancelViewing();
    return;
  }
  if (RopeController* rope = ropeController.Get()) rope->SetRopeDefaultPosition();
  // The captain needs no null check: IsLookingOut above is true only when he exists.
  PlayerInteractionHandler::instance->DeActivateBirdView(&transform(), sittingPos.Get());
}

void CrowNestController::OnDisable() {
  HidePrompt();
  BringDown();
}

void CrowNestController::OnDestroy() {
  HidePrompt();
  BringDown();
}

}  // namespace game
