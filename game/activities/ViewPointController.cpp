/*
 * Offers the captain a way down from the lookout and forces it when the voyage ends. Entering the
 * trigger during a voyage starts a delayed prompt. Accepting that prompt, the ship stopping, or
 * this component being disabled or destroyed while it holds him all lead to CancelViewing. The
 * player handler's BirdViewing flag decides whether there is anyone to bring down.
 */
#include "game/activities/ViewPointController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/activities/CrowNestController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/RopeController.h"
#include "game/core/Logger.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerInteractionHandler.h"

namespace game {

void ViewPointController::Awake() {
  BaseArcadeInteraction::Awake();
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

void ViewPointController::Start() {
  // Without a parent both references stay empty, and the later uses skip them.
  if (engine::Transform* parent = transform().parent()) {
    ropeController = parent->gameObject().GetComponentInChildren<RopeController>(true);
    nest = parent->gameObject().GetComponentInParent<CrowNestController>();
  }
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &ViewPointController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &ViewPointController::OnPlayerExited);
  }
  TakePrompt(InteractionCanvasManager::InteractionType::Landing);
}

void ViewPointController::OnPlayerEntered() {
  if (IsShipVoyaging()) StartRoutine(ActivateInteraction());
}

engine::Routine ViewPointController::ActivateInteraction() {
  co_await engine::WaitSeconds(kPromptDelay);
  // A visit that ended with him already down (an earlier offer taken) offers nothing.
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  // The state is read after the wait, because he may have come down during those two seconds.
  if (!captain || !captain->BirdViewing) co_return;
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &ViewPointController::CancelViewing, &ViewPointController::IsValid);
}

void ViewPointController::OnPlayerExited() {
  engine::LogInfo(kExitConsoleLog);
  HidePrompt();
}

void ViewPointController::Update() {
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  if (!captain || !captain->BirdViewing || IsShipVoyaging()) return;
  // Ends a pending ActivateInteraction first, so its prompt cannot appear once the descent has
  // begun.
  StopAllRoutines();
  CancelViewing();
}

// Puts the rope back before the captain is sent down, then closes the prompt, since the ship's
// stop can lead here while the offer is still open.
void ViewPointController::CancelViewing() {
  if (RopeController* rope = ropeController.Get()) rope->SetRopeDefaultPosition();
  if (PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get()) {
    // A landing that is gone leaves the foot of the nest's rope.
    engine::Transform* landing = landingPoint.Get();
    if (!landing)
      if (CrowNestController* n = nest.Get()) landing = &n->transform();
    captain->DeActivateBirdView(landing, sitPoint.Get());
  }
  HidePrompt();
  Logger::Log(kDescentLog);
  engine::LogInfo(kCancelConsoleLog);
}

bool ViewPointController::HoldsCaptain() const {
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  if (!captain || !captain->BirdViewing) return false;
  // Below a nest, only that nest's lookout is this spot's; a spot on its own serves every lookout.
  const CrowNestController* n = nest.Get();
  // A nest that was found earlier but is gone now gives false, while a spot that never had one
  // gives true.
  return n ? n->IsLookingOut() : !nest.WasSet();
}

void ViewPointController::OnDisable() {
  // The check keeps a spot that goes away from pulling the captain out of another nest's lookout.
  if (HoldsCaptain()) CancelViewing();
  HidePrompt();
}

void ViewPointController::OnDestroy() {
  if (HoldsCaptain()) CancelViewing();
  HidePrompt();
}

}  // namespace game
