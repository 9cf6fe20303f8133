/*
 * Fills the level label once in Start and then waits for the session's start event, which
 * deactivates the whole object; OnDestroy takes the subscription back if the GameManager still
 * exists.
 */
#include "game/ui/MainMenuPanel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/core/GameManager.h"

namespace game {

void MainMenuPanel::Start() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  if (engine::ui::Text* label = levelLabel.Get()) label->text = "LEVEL " + std::to_string(gm->GetTotalStagePlayed());
  gm->LevelStartedEvent.Add(this, &MainMenuPanel::OnLevelStarted);
}

void MainMenuPanel::OnDestroy() {
  if (GameManager* gm = GameManager::instance.Get()) gm->LevelStartedEvent.Remove(this, &MainMenuPanel::OnLevelStarted);
}

void MainMenuPanel::OnLevelStarted() { gameObject().SetActive(false); }

}  // namespace game
