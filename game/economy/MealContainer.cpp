/*
 * Finds the contact volume in Awake and subscribes to its enter and exit events in Start; without
 * a volume it stays idle.
 */
#include "game/economy/MealContainer.h"

#include "game/player/PlayerController.h"

namespace game {

void MealContainer::Awake() {
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
}

void MealContainer::Start() {
  PlayerCollisionSignaller* signaller = collisionSignaller.Get();
  if (!signaller) return;
  signaller->PlayerEnteredEvent.Add(this, &MealContainer::OnPlayerEntered);
  signaller->PlayerExitedEvent.Add(this, &MealContainer::OnPlayerExited);
}

}  // namespace game
