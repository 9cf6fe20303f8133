/*
 * The player reference doubles as the inside flag: an entry counts while it is empty and an exit
 * while it is set, so the captain's second collider raises no second event.
 */
#include "game/player/PlayerCollisionSignaller.h"

#include "game/player/PlayerController.h"

namespace game {

void PlayerCollisionSignaller::OnTriggerEnter(engine::Collider& other) {
  if (player || !PlayerController::IsPlayer(other)) return;
  player = PlayerController::instance.Get();
  PlayerEnteredEvent.Raise();
}

void PlayerCollisionSignaller::OnTriggerExit(engine::Collider& other) {
  if (!player || !PlayerController::IsPlayer(other)) return;
  player = nullptr;
  PlayerExitedEvent.Raise();
}

bool PlayerCollisionSignaller::IsPlayerInside() const {
  return static_cast<bool>(player);
}

}  // namespace game
