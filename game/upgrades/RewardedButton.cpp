/*
 * Turns a tap into a request for a rewarded advertisement and raises the answer as
 * RewardedResultEvent. The widgets are looked up on the same object, and Start connects the tap
 * handler. Lock sets a flag that OnTapButton checks before it asks for anything.
 */
#include "game/upgrades/RewardedButton.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/DayOfPlay.h"
#include "game/services/AdsManager.h"

namespace game {

void RewardedButton::Fields(engine::FieldVisitor& v) {
  v("lockType", lockType);
  v("activeSprite", activeSprite);
  v("deactiveSprite", deactiveSprite);
  v("maxSprite", maxSprite);
}

void RewardedButton::Awake() {
  TakeWidgets();
}

void RewardedButton::Start() {
  TakeWidgets();
  // The flag keeps the handler from being added twice, which would request two advertisements for
  // one tap.
  if (engine::ui::Button* b = button.Get(); b && !listening_) {
    listening_ = true;
    b->onClick.Add(this, &RewardedButton::OnTapButton);
  }
}

void RewardedButton::TakeWidgets() {
  if (!button) button = GetComponent<engine::ui::Button>();
  if (!panelImage) panelImage = GetComponent<engine::ui::Image>();
}

void RewardedButton::OnTapButton() {
  if (isLocked) return;
  // The ad service may answer late, twice, or after this button is gone: each tap is answered
  // at most once, and only while the button lives.
  auto answered = std::make_shared<bool>(false);
  // The answered flag is shared because copying a std::function copies its captures, and a plain
  // bool would then be separate in each copy.
  engine::Ref<RewardedButton> self(this);
  RequestRewarded([self, answered](engine::RewardedResult result) {
    if (*answered) return;
    *answered = true;
    if (RewardedButton* b = self.Get()) b->AfterRewarded(result);
  });
  engine::Services::Publisher().Event(kTappedEvent, CurrentDay());
}

void RewardedButton::RequestRewarded(RewardedCallback callback) {
  AdsManager::ShowRewarded(std::move(callback));
}

void RewardedButton::AfterRewarded(engine::RewardedResult result) {
  RewardedResultEvent.Raise(result);
}

void RewardedButton::Lock(LockType type) {
  // Looks the widgets up here too, so locking works even before Awake has run.
  TakeWidgets();
  // This stops new requests only: an advertisement already asked for still delivers its result.
  isLocked = true;
  if (engine::ui::Button* b = button.Get()) b->interactable = false;
  switch (type) {
    case LockType::Max:
      if (engine::ui::Image* img = panelImage.Get()) img->sprite = maxSprite;
      break;
    case LockType::Hidden:
      gameObject().SetActive(false);
      break;
    case LockType::Unavailable:
      if (engine::ui::Image* img = panelImage.Get()) img->sprite = deactiveSprite;
      break;
  }
}

}  // namespace game
