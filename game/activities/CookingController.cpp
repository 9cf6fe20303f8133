/*
 * Turns the captain's time at the stove into trade goods. Entering the trigger lends the prompt to
 * this spot, the prompt's action calls Cooking, and Update then counts the bout and pays a batch
 * for each period completed. Payment needs both a running bout and isOccuiped, which have separate
 * ends: a cancel stops the bout, while walking out clears the flag. Update also puts out the fire
 * once no bout runs.
 */
#include "game/activities/CookingController.h"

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

void CookingController::Awake() {
  BaseArcadeInteraction::Awake();
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

// These lookups are made once. If the resource manager is absent now, resourceController stays
// unset and bouts run without paying.
void CookingController::Start() {
  BaseArcadeInteraction::Start();
  TakePrompt(InteractionCanvasManager::InteractionType::Cooking);
  if (const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get())
    characterAnimator.Find(captain->gameObject());
  if (const ResourceManager* resources = ResourceManager::instance.Get())
    resourceController = resources->GetController(ResourceController::ResourceType::TradeGoods);
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &CookingController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &CookingController::OnPlayerExited);
  }
}

// The prompt is offered at the moment of entering only. A captain already inside when the ship
// sets sail or the spot opens has to step out and in again to get it.
void CookingController::OnPlayerEntered() {
  if (!isActive || !IsShipVoyaging()) return;
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &CookingController::Cooking, &CookingController::IsValid, &transform());
}

// The bout itself is left running. With the flag cleared, Update returns before Advance, so time
// away from the stove does not count toward a meal.
void CookingController::OnPlayerExited() {
  isOccuiped = false;
  HidePrompt();
}

bool CookingController::IsValid() const {
  return IsShipVoyaging();
}

// Without a captain nothing changes, so the marker and the fire never run for an empty stove.
void CookingController::Cooking() {
  PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  if (!captain) return;
  animateSquare = true;
  bout_.Start(cookingRate);
  isOccuiped = true;
  captain->ActivateCooking(playerUsePoint.Get());
  characterAnimator->CookingAnimation();
  HidePrompt();
  if (engine::ParticleSystem* fire = fireEffect.Get()) fire->Play(true);
  Logger::Log(kCookingLog);
}

void CookingController::Update() {
  // Putting the fire out here covers both ways a bout ends, through OnCancel or inside BoutGoesOn.
  // The isEmitting test keeps Stop from being called again on every idle frame.
  if (!bout_.running()) {
    // Stops only the emission: flames already out burn down by themselves.
    if (engine::ParticleSystem* fire = fireEffect.Get(); fire && fire->isEmitting()) fire->Stop(true);
    return;
  }
  // A cancel for the ship's stop ends the bout after this frame: its meal is paid.
  if (!BoutGoesOn(bout_) || !isOccuiped || !bout_.Advance(engine::Time::deltaTime())) return;
  // The period has been used up by this point, so a meal without a counter is lost, not saved for
  // later.
  ResourceController* counter = resourceController.Get();
  if (!counter) return;
  const CaptainUpgradeController* upgrades = CaptainUpgradeController::instance.Get();
  const engine::Transform* from = playerUsePoint.Get();
  // Without captain upgrades a meal is worth 1. Without a use point the goods start from the
  // stove's own position.
  counter->AddResource(upgrades ? upgrades->mealAmount : 1, from ? from->position() : transform().position());
}

void CookingController::OnCancel() {
  BaseArcadeInteraction::OnCancel();
  bout_.Stop();
}

void CookingController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Seconds(problems, "cookingRate", cookingRate, true);
}

}  // namespace game
