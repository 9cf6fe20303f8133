/*
 * Turns the first press after Start into GameManager::StartGame; clearing ready makes later
 * presses do nothing.
 */
#include "game/core/GameStarter.h"

#include "game/core/GameManager.h"

namespace game {

void GameStarter::OnPointerDown(const engine::ui::PointerEventData&) {
  if (!ready) return;
  ready = false;
  if (GameManager* gm = GameManager::instance.Get()) gm->StartGame();
}

}  // namespace game
