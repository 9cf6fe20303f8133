#include "game/ui/HiddenUnderMenu.h"

#include "engine/core/GameObject.h"
#include "game/core/GameManager.h"

namespace game {

void HiddenUnderMenu::Awake() {
  engine::ui::CanvasGroup* group = GetComponent<engine::ui::CanvasGroup>();
  if (!group) group = gameObject().AddComponent<engine::ui::CanvasGroup>();
  group_ = group;
  // Shut at once, so an element switched on while the menu is up is not drawn for a frame.
  HideUntilStart();
}

// The game manager may register after this element wakes; it is asked again before the first frame.
void HiddenUnderMenu::Start() {
  HideUntilStart();
}

void HiddenUnderMenu::HideUntilStart() {
  GameManager* gm = GameManager::instance.Get();
  engine::ui::CanvasGroup* group = group_.Get();
  if (hiding_ || !gm || gm->isLevelActive || !group) return;
  hiding_ = true;
  before_ = {group->alpha, group->interactable, group->blocksRaycasts};
  group->alpha = 0;
  group->interactable = false;
  group->blocksRaycasts = false;
  gm->LevelStartedEvent.Add(this, &HiddenUnderMenu::OnLevelStarted);
}

void HiddenUnderMenu::OnLevelStarted() {
  if (GameManager* gm = GameManager::instance.Get())
    gm->LevelStartedEvent.Remove(this, &HiddenUnderMenu::OnLevelStarted);
  if (!hiding_) return;
  hiding_ = false;
  if (engine::ui::CanvasGroup* group = group_.Get()) {
    group->alpha = before_.alpha;
    group->interactable = before_.interactable;
    group->blocksRaycasts = before_.blocksRaycasts;
  }
}

void HiddenUnderMenu::OnDestroy() {
  if (GameManager* gm = GameManager::instance.Get())
    gm->LevelStartedEvent.Remove(this, &HiddenUnderMenu::OnLevelStarted);
}

}  // namespace game
