/*
 * Ties the helm's prompt to the voyage's speed. Stepping into the area during a voyage shows the
 * prompt, and tapping it hands the captain the wheel and raises the voyage boost. Whether he still
 * holds the wheel is known to his interaction handler, which does not report back here, so Update
 * polls it every frame and uses restoreBoost to put the boost back to 1 once.
 */
#include "game/activities/HelmController.h"

#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/core/Logger.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/VoyageManager.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace {
void SetVoyageBoost(float boost) {
  if (VoyageManager* voyages = VoyageManager::instance.Get()) voyages->SetBoost(boost);
}
}  // namespace

void HelmController::Start() {
  BaseArcadeInteraction::Start();
  TakePrompt(InteractionCanvasManager::InteractionType::Helm);
}

void HelmController::OnTriggerEnter(engine::Collider& other) {
  if (!PlayerController::IsPlayer(other) || !IsShipVoyaging()) return;
  ShowPrompt();
}

void HelmController::OnTriggerExit(engine::Collider& other) {
  if (PlayerController::IsPlayer(other)) HidePrompt();
}

void HelmController::ShowPrompt() {
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &HelmController::Helming, &HelmController::IsValid, &transform());
}

bool HelmController::IsValid() const {
  return IsShipVoyaging();
}

// The flag is set before the handler is asked, so if no captain takes the wheel the next Update
// finds nobody helming and undoes the boost.
void HelmController::Helming() {
  restoreBoost = true;
  animateSquare = true;
  ActivateHelming(usePoint.Get());
  SetVoyageBoost(boostCoeff);
  PlayHelmingAnimation();
  Logger::Log(kHelmingLog);
  HidePrompt();
}

void HelmController::Update() {
  if (IsCaptainHelming()) {
    if (engine::Transform* wheel = HelmRudder.Get()) wheel->SetRotation(RudderRotation());
    // The boost is not reset here; that happens on a later frame, once helming reads false and the
    // branch below runs.
    if (!IsShipVoyaging()) CancelBehaviours();
    return;
  }
  if (restoreBoost) {
    restoreBoost = false;
    SetVoyageBoost(1);
  }
}

void HelmController::ActivateHelming(engine::Transform* point) {
  if (PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get())
    captain->ActivateHelming(point);
}

bool HelmController::IsCaptainHelming() const {
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  return captain && captain->helming;
}

void HelmController::CancelBehaviours() {
  if (PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get())
    captain->CancelBehaviours();
}

// Without a captain or his rudder the wheel gets the identity rotation, written with w first.
engine::Quat HelmController::RudderRotation() const {
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  const engine::Transform* rudder = captain ? captain->fakeRudder.Get() : nullptr;
  return rudder ? rudder->localRotation() : engine::Quat(1, 0, 0, 0);
}

void HelmController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Rate(problems, "boostCoeff", boostCoeff);
}

}  // namespace game
