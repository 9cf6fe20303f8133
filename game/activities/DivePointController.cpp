/*
 * Offers the captain a jump between ship and sea while the ship is at a plunder stop. The ship's
 * plunder events switch the cradle on and off, entering the trigger lends the prompt to this
 * point, and the prompt's action runs Jump. IsValid and Jump share Landing, so a jump is offered
 * under the same ground test that later decides whether it happens. One class serves both
 * directions, chosen by fromSea.
 */
#include "game/activities/DivePointController.h"

#include "engine/nav/NavMesh.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/ship/PlayerShipManager.h"

namespace game {

void DivePointController::Awake() {
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

void DivePointController::Start() {
  // The point starts closed and opens when the ship next reports that a plunder stop was entered.
  SetCradle(false);
  if (PlayerCollisionSignaller* area = collisionSignaller.Get()) {
    area->PlayerEnteredEvent.Add(this, &DivePointController::OnPlayerEntered);
    area->PlayerExitedEvent.Add(this, &DivePointController::OnPlayerExited);
  }
  if (const InteractionCanvasManager* prompts = InteractionCanvasManager::instance.Get())
    interaction = prompts->GetInteraction(InteractionCanvasManager::InteractionType::Dive);
}

// A ship above this object in the hierarchy is preferred over the global one. It is kept in ship_
// so that OnDisable unsubscribes from the same ship, and switching the point off and on does not
// leave double subscriptions.
void DivePointController::OnEnable() {
  ship_ = GetComponentInParent<PlayerShipManager>(true);
  if (!ship_) ship_ = PlayerShipManager::instance.Get();
  if (PlayerShipManager* ship = ship_.Get()) {
    ship->PlunderEnteredEvent.Add(this, &DivePointController::OnPlunderEntered);
    ship->PlunderLeftEvent.Add(this, &DivePointController::OnPlunderLeft);
  }
}

void DivePointController::OnDisable() {
  if (PlayerShipManager* ship = ship_.Get()) {
    ship->PlunderEnteredEvent.Remove(this, &DivePointController::OnPlunderEntered);
    ship->PlunderLeftEvent.Remove(this, &DivePointController::OnPlunderLeft);
  }
  // A disabled point no longer hears that the stop has ended, so it gives up its prompt now.
  HidePrompt();
}

void DivePointController::OnPlunderEntered() {
  SetCradle(true);
}

void DivePointController::OnPlunderLeft() {
  SetCradle(false);
  HidePrompt();
}

void DivePointController::SetCradle(bool shown) {
  if (engine::GameObject* cradle = colliderCradle.Get()) cradle->SetActive(shown);
}

void DivePointController::OnPlayerEntered() {
  if (InteractionCanvasController* prompt = interaction.Get()) {
    prompt->Show(this, &DivePointController::Jump, &DivePointController::IsValid, &transform());
    if (!promptLabel.empty()) prompt->SetLabel(promptLabel);
  }
}

void DivePointController::OnPlayerExited() {
  HidePrompt();
}

// The prompt is looked up by kind, so several points can hold the same one. Testing the lender
// keeps a point the captain has left from hiding the prompt another point is showing.
void DivePointController::HidePrompt() {
  if (InteractionCanvasController* prompt = interaction.Get(); prompt && prompt->lender() == this) prompt->Hide();
}

bool DivePointController::IsValid() const {
  const PlayerShipManager* ship = ship_.Get();
  const PlayerController* captain = PlayerController::instance.Get();
  if (!ship || !captain || ship->movementState != PlayerShipManager::ShipMovementState::Plundering) return false;
  // The captain must be on the side this point starts from: with fromSea true he must have
  // onPlunder set, with fromSea false he must not.
  if (captain->onPlunder != fromSea) return false;
  // A side with no island has no open water to land in: offering that jump would strand him.
  engine::Vec3 landing;
  return Landing(landing);
}

// Across and height come from the target, the place along the ship from the captain. With a target
// at (4, 0, 10) and the captain at z 7, the aim is (4, 0, 7). The result is the walkable point
// found within kLandingReach of that aim, not the aim itself. On failure landing is left
// untouched.
bool DivePointController::Landing(engine::Vec3& landing) const {
  const engine::Transform* target = jumpTarget.Get();
  const PlayerController* captain = PlayerController::instance.Get();
  if (!target || !captain) return false;
  const engine::Vec3 aim{target->position().x, target->position().y, captain->transform().position().z};
  engine::NavMeshHit hit;
  if (!engine::NavMesh::SamplePosition(aim, hit, kLandingReach)) return false;
  landing = hit.position;
  return true;
}

void DivePointController::Jump() {
  PlayerController* captain = PlayerController::instance.Get();
  engine::Vec3 landing;
  // The landing is worked out afresh because the captain may have moved along the rail since the
  // prompt was checked. If no ground is found, nothing happens and the prompt stays.
  if (!captain || !Landing(landing)) return;
  if (fromSea)
    captain->JumpToShip(landing);
  else
    captain->JumpToSea(landing);
  HidePrompt();
}

}  // namespace game
