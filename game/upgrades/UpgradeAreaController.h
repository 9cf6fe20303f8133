// UpgradeAreaController: a pad on a ship's deck that sells the levels of what stands behind it.
// The captain pays by standing on it: doubloons fly onto the pad in growing batches, each level
// bought is announced, and the level and the amount still owed are kept in the store.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "game/core/ThrottledSave.h"
#include "game/economy/PartArea.h"
#include "game/economy/ResourceController.h"
#include "game/ship/ShipController.h"

namespace engine {
class Collider;
}  // namespace engine

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class ResourceSpender;
class ResourceVisual;

class UpgradeAreaController : public engine::Component, public ShipPart, public PartArea {
  ENGINE_COMPONENT(UpgradeAreaController)

 public:
  // Carries the area's level: the new one on an upgrade, the stored one when loaded.
  using UpgradeAreaDelegate = engine::Event<int>;

  static constexpr float kShowDuration = 0.5f;
  // A batch grows by one doubloon for every half second on the pad, up to this many.
  static constexpr int kMaxBatch = 10;
  static constexpr float kBatchGrowthPerSecond = 2.0f;
  static constexpr const char* kLevelSuffix = "_currentLevel";
  static constexpr const char* kNeededSuffix = "_resourceNeeded";
  static constexpr const char* kSpentSuffix = "_spent";

  // Every area is paid in doubloons, whatever the content says.
  ResourceController::ResourceType resourceType = ResourceController::ResourceType::Doubloon;
  // The content's name of the area; once created, the ship type's name, "_" and that name.
  std::string saveName;
  // How long the captain stands on the pad before paying starts; the hold image fills meanwhile.
  float fillCooldown = 1;
  // The least time between two batches.
  float spendCooldown = 0.1f;
  // Shown from the start, before the ship first reaches the harbor.
  bool startShown = false;
  // Entry i is the price of going from level i to level i + 1; each must be at least 1.
  std::vector<int> upgradeCosts;
  engine::Ref<engine::Transform> landingPos;
  // Scaled in and out as the area shows and hides.
  engine::Ref<engine::Transform> visualCradle;
  engine::Ref<engine::ui::Image> fillImage;
  engine::Ref<engine::ui::Image> progressImage;
  engine::Ref<engine::ui::Text> costText;

  UpgradeAreaDelegate AreaUpgradedEvent;
  // Raised once, when the area first starts; what it guards subscribed when created.
  UpgradeAreaDelegate AreaLoadedEvent;

  int currentLevel = 0;
  // True from the start of a hide, and until a show has finished.
  bool hidden = true;
  float playerEnterTimestamp = 0;
  float requestResourceTimestamp = 0;
  int resourceNeeded = 0;
  // Taken from the counter, not landed yet.
  int resourcesInFlight = 0;
  engine::Ref<ResourceSpender> spender;
  engine::Ref<ShipController> parentShip;

  void Fields(engine::FieldVisitor& v) override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDisable() override;
  void OnDestroy() override;

  int GetLevel() const override { return currentLevel; }
  engine::Event<int>& AreaLoaded() override { return AreaLoadedEvent; }
  engine::Event<int>& AreaUpgraded() override { return AreaUpgradedEvent; }
  int GetNeededCost() const { return resourceNeeded; }
  // The price of the level on sale; 0 once every level is bought.
  int GetCurrentCost() const;
  bool IsMaxed() const { return currentLevel >= static_cast<int>(upgradeCosts.size()); }

  void Show();
  void Hide();
  void Save() { save_.MarkDirty(); }
  void Load();
  // Writes the level and the amount owed as they will be once every doubloon in the air has landed:
  // what has left the counter is stored as paid.
  void PerformSave() { save_.WriteNow(); }
  void UpdateCostText();
  void OnHarborEnter();
  void OnHarborLeft();
  void OnResourceLanded(ResourceVisual* visual);
  // Counts every doubloon still in the air as landed and writes the result at once, for when the
  // app may not come back before they land.
  void SettleResourcesInFlight();

  // The store keys of the area, valid once it is created.
  const std::string& LevelKey() const { return levelKey_; }
  const std::string& NeededKey() const { return neededKey_; }

 private:
  struct Flight {
    engine::Ref<ResourceVisual> visual;
    int amount = 0;
  };

  static ResourceSpender* SpenderOf(const engine::Collider& collider);
  void SetFill(float amount);
  void SetCostLabelActive(bool active);
  // Lowers what is owed by `amount` and buys the level when nothing is left.
  void Receive(int amount);
  // The level and the amount owed once the doubloons in the air have landed.
  void Settled(int& level, int& needed) const;
  // The counter the batches are taken from, looked up once.
  ResourceController* Counter();
  void WriteSettled();

  std::string levelKey_;
  std::string neededKey_;
  std::vector<Flight> flights_;
  engine::TweenHandle cradleTween_;
  engine::Ref<ResourceController> counter_;
  ThrottledSave save_{[this] { WriteSettled(); }};
};

}  // namespace game
