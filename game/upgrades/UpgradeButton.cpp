/*
 * Sells the levels of one upgrade and redraws its button whenever the level, the counter or the
 * player's presence calls for it. Awake reads the stored level and Start finds the counter, so the
 * first draw has both. A press pays from the counter and a finished advertisement pays nothing,
 * but both end in DoUpgrade, which raises the level, redraws, stores and then tells the listeners.
 * The level is also the index into the price table, so the code checks for the top level before
 * reading a price.
 */
#include "game/upgrades/UpgradeButton.h"

#include <cstdint>

#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicTweens.h"
#include "engine/ui/Selectable.h"
#include "game/core/DayOfPlay.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerAreaController.h"
#include "game/upgrades/RewardedButton.h"
#include "game/util/ContentBounds.h"

namespace game {

std::string UpgradeButton::SaveNameFor(UpgradeType type) {
  return std::string("n_") + engine::EnumName(type) + "level";
}

void UpgradeButton::Fields(engine::FieldVisitor& v) {
  v("upgradeType", upgradeType);
  v("resourceType", resourceType);
  v("costs", costs);
  v("costText", costText);
  v("rewardedButton", rewardedButton);
}

void UpgradeButton::Awake() {
  saveName = SaveNameFor(upgradeType);
  upgradeLevel = engine::Prefs::GetInt(saveName, 0);
  button = GetComponent<engine::ui::Button>();
  areaController = GetComponentInParent<PlayerAreaController>();
  if (PlayerAreaController* area = areaController.Get())
    area->PlayerEnteredEvent.Add(this, &UpgradeButton::OnPlayerEnter);
}

void UpgradeButton::Start() {
  if (const ResourceManager* resources = ResourceManager::instance.Get())
    resource = resources->GetController(resourceType);
  if (RewardedButton* rewarded = rewardedButton.Get())
    rewarded->RewardedResultEvent.Add(this, &UpgradeButton::OnRewardedButtonPressed);
  if (engine::ui::Button* b = button.Get()) b->onClick.Add(this, &UpgradeButton::OnButtonPressed);
  UpdateState();
  if (ResourceController* counter = resource.Get())
    counter->ResourceChangedEvent.Add(this, &UpgradeButton::OnResourceChanged);
}

void UpgradeButton::UpdateState() {
  engine::ui::Button* b = button.Get();
  engine::ui::Text* label = costText.Get();
  // This check guards the table lookup below: with three prices, levels 0 to 2 index an entry and
  // level 3 stops here. An empty table counts as maxed from the start, and so does a stored level
  // beyond a shortened table.
  if (IsMaxed()) {
    if (b) b->interactable = false;
    if (label) label->text = kMaxText;
    FadeLabel(kUnaffordableAlpha);
    if (RewardedButton* rewarded = rewardedButton.Get()) rewarded->Lock(RewardedButton::LockType::Hidden);
    return;
  }
  const int price = costs[static_cast<size_t>(upgradeLevel)];
  const ResourceController* counter = resource.Get();
  // Without a counter the price still shows, but the button stays disabled and dimmed.
  const bool affordable = counter && counter->GetResource() >= price;
  if (label) label->text = std::to_string(price);
  if (b) b->interactable = affordable;
  FadeLabel(affordable ? 1.0f : kUnaffordableAlpha);
}

void UpgradeButton::FadeLabel(float alpha) {
  engine::ui::Text* label = costText.Get();
  if (!label) return;
  // A fade still running is ended first, or two tweens would pull the same label towards different
  // alphas.
  labelFade_.Kill();
  labelFade_ = engine::ui::FadeGraphic(*label, alpha, kLabelFadeSeconds);
}

void UpgradeButton::OnButtonPressed() {
  if (IsMaxed()) return;
  const int price = costs[static_cast<size_t>(upgradeLevel)];
  ResourceController* counter = resource.Get();
  // Nothing is reported or raised unless the counter paid, so the event below covers bought levels
  // only, not those granted by an advertisement.
  if (!counter || !counter->SpendResource(price)) return;
  const engine::Params params{{"gold", static_cast<std::int64_t>(price)}};
  engine::Services::Publisher().Event(std::string(engine::EnumName(upgradeType)) + kUpgradedSuffix,
                                      CurrentDay(), &params);
  DoUpgrade();
}

void UpgradeButton::DoUpgrade() {
  // The level rises before the redraw because UpdateState takes the next price from it: with costs
  // 50 and 100, the first upgrade shows 100 and the second shows "MAX". The store is written
  // before the event, so a listener that reads it finds the new level.
  ++upgradeLevel;
  UpdateState();
  LightHaptic();
  engine::Prefs::SetInt(saveName, upgradeLevel);
  UpgradeLeveledUpEvent.Raise(upgradeLevel);
}

void UpgradeButton::OnRewardedButtonPressed(engine::RewardedResult result) {
  // An advertisement that ends after the top level was bought grants nothing more.
  if (result != engine::RewardedResult::Finished || IsMaxed()) return;
  DoUpgrade();
}

void UpgradeButton::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Prices(problems, "costs", costs);
}

}  // namespace game
