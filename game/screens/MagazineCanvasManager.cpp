/*
 * Shows the counter for as long as UpdateMagazineText keeps being called. Each call stamps the
 * current frame, and Update hides the group once that stamp is too old.
 */
#include "game/screens/MagazineCanvasManager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace game {

void MagazineCanvasManager::Awake() {
  Register();
  if (IsStray()) return;
  group = GetComponent<engine::ui::CanvasGroup>();
  SetShown(false);
}

void MagazineCanvasManager::Update() {
  // The cannon updates after every frame's updates: a frame without one means he has let go.
  if (shown_ && engine::Time::frameCount() > updatedFrame_ + 1) SetShown(false);
}

void MagazineCanvasManager::UpdateMagazineText(int magazineCount, int magazineCapacity) {
  // Stamped before the early return below, since an unchanged count must still keep the counter
  // visible.
  updatedFrame_ = engine::Time::frameCount();
  if (!shown_) SetShown(true);
  if (magazineCount == count_ && magazineCapacity == capacity_) return;
  count_ = magazineCount;
  capacity_ = magazineCapacity;
  if (engine::ui::Text* label = magazineText.Get())
    label->text = std::to_string(magazineCount) + "/" + std::to_string(magazineCapacity);
}

bool MagazineCanvasManager::IsShown() const {
  return shown_;
}

void MagazineCanvasManager::SetShown(bool shown) {
  shown_ = shown;
  if (engine::ui::CanvasGroup* g = group.Get()) g->alpha = shown ? 1.0f : 0.0f;
}

}  // namespace game
