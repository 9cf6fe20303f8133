// UpgradeButton: one button of the captain's upgrade panel. It sells the next level of its upgrade
// for the price in its table, shows "MAX" at the top, grants a free level for a watched rewarded
// advertisement and keeps the level in the store.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/services/Services.h"
#include "engine/tween/Tween.h"
#include "game/economy/ResourceController.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class PlayerAreaController;
class RewardedButton;

// The value names build the stored keys ("n_Incomelevel") and analytics names, so they are part
// of the save format.
enum class UpgradeType { Income = 0, MoveSpeed = 1, Capacity = 2 };

class UpgradeButton : public engine::Component {
  ENGINE_COMPONENT(UpgradeButton)

 public:
  static constexpr float kLabelFadeSeconds = 0.1f;
  static constexpr float kUnaffordableAlpha = 0.5f;
  static constexpr const char* kMaxText = "MAX";
  static constexpr const char* kUpgradedSuffix = "_upgraded";

  UpgradeType upgradeType = UpgradeType::Income;
  ResourceController::ResourceType resourceType = ResourceController::ResourceType::Doubloon;
  // Entry i is the price of going from level i to i + 1; the number of entries is the top level.
  std::vector<int> costs;
  engine::Ref<engine::ui::Text> costText;
  engine::Ref<RewardedButton> rewardedButton;

  std::string saveName;
  int upgradeLevel = 0;
  engine::Ref<ResourceController> resource;
  // The new level, after each level bought or granted.
  engine::Event<int> UpgradeLeveledUpEvent;
  engine::Ref<engine::ui::Button> button;
  engine::Ref<PlayerAreaController> areaController;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  int GetUpgradeLevel() const { return upgradeLevel; }
  bool IsMaxed() const { return upgradeLevel >= static_cast<int>(costs.size()); }
  // Price label, affordability and the top-level look from the level and the counter.
  void UpdateState();
  // Buys the next level if the counter can pay for it.
  void OnButtonPressed();
  // One level up: stored, reported to listeners.
  void DoUpgrade();
  // A watched advertisement is a free level; a skipped or failed one changes nothing.
  void OnRewardedButtonPressed(engine::RewardedResult result);
  void OnPlayerEnter() { UpdateState(); }
  void OnResourceChanged(int /*oldCount*/, int /*newCount*/) { UpdateState(); }

  // "n_" + the type's name + "level".
  static std::string SaveNameFor(UpgradeType type);

 protected:
  // A light haptic tap on each level; the device's haptics plug in here.
  virtual void LightHaptic() {}

 private:
  void FadeLabel(float alpha);
  engine::TweenHandle labelFade_;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::UpgradeType, "Income", "MoveSpeed", "Capacity");
