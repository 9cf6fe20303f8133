/*
 * Offers the captain a prompt to throw away his carried balls while he stands at this spot. Start
 * subscribes to the spot's enter and exit signals and to the ship's plunder events; entering lends
 * out the shared prompt with Discard as its action and IsValid as its check. Plundering switches
 * the trigger holder off and takes the prompt back, and leaving plunder switches the holder on
 * again.
 */
#include "game/combat/CannonballDiscarder.h"

#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/StackController.h"
#include "game/ship/PlayerShipManager.h"

namespace game {

void CannonballDiscarder::Awake() {
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

void CannonballDiscarder::Start() {
  // The stack is looked up once; with no captain yet, it is left as it was, and a null stack makes
  // IsValid answer false.
  if (const PlayerController* captain = PlayerController::instance.Get()) stack = captain->stack;
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &CannonballDiscarder::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &CannonballDiscarder::OnPlayerExited);
  }
  if (const InteractionCanvasManager* prompts = InteractionCanvasManager::instance.Get())
    interaction = prompts->GetInteraction(InteractionCanvasManager::InteractionType::CannonballDiscard);
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    ship->PlunderEnteredEvent.Add(this, &CannonballDiscarder::OnPlunderEntered);
    ship->PlunderLeftEvent.Add(this, &CannonballDiscarder::OnPlunderLeft);
  }
}

bool CannonballDiscarder::IsValid() const {
  StackController* carried = stack.Get();
  return carried && !carried->IsEmpty();
}

void CannonballDiscarder::Discard() {
  if (PlayerController* captain = PlayerController::instance.Get()) captain->DiscardAllCannonballs(true);
}

void CannonballDiscarder::OnPlayerEntered() {
  InteractionCanvasController* prompt = interaction.Get();
  if (prompt && IsValid())
    prompt->Show(this, &CannonballDiscarder::Discard, &CannonballDiscarder::IsValid, &transform());
}

void CannonballDiscarder::OnPlayerExited() {
  // Other spots may have borrowed the same prompt, so it is hidden only while this one is the
  // lender.
  if (InteractionCanvasController* prompt = interaction.Get(); prompt && prompt->lender() == this)
    prompt->Hide();
}

void CannonballDiscarder::OnPlunderEntered() {
  if (engine::GameObject* holder = colliderHolder.Get()) holder->SetActive(false);
  // Closes the prompt directly instead of relying on an exit signal from the trigger just switched
  // off.
  OnPlayerExited();
}

void CannonballDiscarder::OnPlunderLeft() {
  if (engine::GameObject* holder = colliderHolder.Get()) holder->SetActive(true);
}

}  // namespace game
