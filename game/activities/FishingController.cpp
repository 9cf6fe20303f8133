/*
 * Turns the captain's time at the fishing spot into trade goods. Entering the trigger lends the
 * prompt to this spot, the prompt's action calls Fishing, and Update counts the bout and pays a
 * catch for each completed period. A cancel ends the bout through OnCancel, while leaving the
 * trigger only hides the prompt and puts the rod back. The bout is resumed, not started afresh, so
 * its timer carries over from one to the next.
 */
#include "game/activities/FishingController.h"

#include "engine/core/Time.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/core/Logger.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "game/util/ContentBounds.h"

namespace game {

void FishingController::Awake() {
  BaseArcadeInteraction::Awake();
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

// The base call comes first because it subscribes OnCancel to the captain; without it a cancel
// would never reach the bout.
void FishingController::Start() {
  BaseArcadeInteraction::Start();
  TakePrompt(InteractionCanvasManager::InteractionType::Fishing);
  if (const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get())
    characterAnimator.Find(captain->gameObject());
  if (const ResourceManager* resources = ResourceManager::instance.Get())
    resourceController = resources->GetController(ResourceController::ResourceType::TradeGoods);
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &FishingController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &FishingController::OnPlayerExited);
  }
}

// Whether the spot is open is tested here alone; IsValid, handed to the prompt, looks only at the
// ship.
void FishingController::OnPlayerEntered() {
  if (!isActive || !IsShipVoyaging()) return;
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &FishingController::Fishing, &FishingController::IsValid, &transform());
}

// This is the one place where the rod reappears. OnCancel leaves it hidden, so after a cancel it
// stays away until the captain walks out of the trigger.
void FishingController::OnPlayerExited() {
  HidePrompt();
  if (engine::GameObject* rod = fishStick.Get()) rod->SetActive(true);
}

bool FishingController::IsValid() const {
  return IsShipVoyaging();
}

void FishingController::Fishing() {
  PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  if (!captain) return;
  animateSquare = true;
  captain->ActivateFishing(fishingPoint.Get());
  characterAnimator->FishingAnimation();
  Logger::Log(kFishingLog);
  HidePrompt();
  if (engine::GameObject* rod = fishStick.Get()) rod->SetActive(false);
  // Resume keeps the time already counted. With a rate of 3 seconds and a bout cancelled after 2,
  // the next one brings its first catch after about 1 second.
  bout_.Resume(fishingRate);
}

// The order of the tests matters. An idle spot must stop at the first one, since BoutGoesOn would
// otherwise cancel the captain's work elsewhere whenever the ship is not sailing. Advance comes
// last, so time is counted only for a bout that goes on.
void FishingController::Update() {
  // A cancel for the ship's stop ends the bout after this frame: its catch is paid.
  if (!bout_.running() || !BoutGoesOn(bout_) || !bout_.Advance(engine::Time::deltaTime())) return;
  ResourceController* counter = resourceController.Get();
  // Without a counter there is neither a reel animation nor a payment, though the period has been
  // spent.
  if (!counter) return;
  characterAnimator->FishReelAnimation();
  const CaptainUpgradeController* upgrades = CaptainUpgradeController::instance.Get();
  const engine::Transform* from = fishingPoint.Get();
  // A catch is worth fishAmount, or 1 without captain upgrades, and starts from the spot itself
  // when no fishing point is set.
  counter->AddResource(upgrades ? upgrades->fishAmount : 1, from ? from->position() : transform().position());
}

// The base stills the marker and this override ends the bout; both are needed, as the base does
// not know about bout_.
void FishingController::OnCancel() {
  BaseArcadeInteraction::OnCancel();
  bout_.Stop();
}

void FishingController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Seconds(problems, "fishingRate", fishingRate, true);
}

}  // namespace game
