// BaseCollectable: a loose coin or piece of goods that turns into a resource when the captain walks
// into it, once, with a flying icon to its counter; it can be held back while it is still being
// thrown out, and pulled toward the captain. One given a name in the content is a one-time find,
// kept in the store once collected and gone from every later launch. A pooled one goes back to its
// pool where another would be destroyed.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/economy/ResourceController.h"
#include "game/util/StandardPoolable.h"

namespace game {

class BaseCollectable : public engine::Component, public PoolHooks {
  ENGINE_COMPONENT(BaseCollectable)

 public:
  using CollectableDelegate = engine::Event<BaseCollectable&>;

  static constexpr const char* kOpenedSuffix = "_opened";
  static constexpr const char* kCollectedSuffix = "_collected";
  static constexpr float kShrinkSeconds = 0.25f;
  // Collected, it stays this long before it goes.
  static constexpr float kDestroyDelay = 1.0f;
  // The pull's rate per second toward the point this far above the captain.
  static constexpr float kVacuumRate = 6.0f;
  static constexpr float kVacuumHeight = 1.0f;

  ResourceController::ResourceType collectableType = ResourceController::ResourceType::Doubloon;
  int amount = 0;
  // Empty for what comes back with every copy of its island or chest. Set, the collectible lies
  // below a ship and is found once: its flag is stored under the ship type's name, "_", this name
  // and "_collected".
  std::string saveName;
  // The counter of collectableType, taken when first started (and again if it went).
  engine::Ref<ResourceController> resource;
  bool blockCollecting = false;
  bool vacuum = false;
  // The first collider on the object or below it, inactive ones included.
  engine::Ref<engine::Collider> cldr;
  // Raised once, when collected, before the amount is added; listeners may still set it.
  CollectableDelegate CollectedEvent;
  bool isCollected = false;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  // Subclasses that override these call the base first.
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  // A pooled copy lies about uncollected again, with its content's amount and pull, and no listeners.
  void OnReturnedToPool() override;

  // Off: touching does nothing and the collider is switched off, until switched on again.
  void ToggleCollecting(bool state);
  void ToggleVacuum(bool state) { vacuum = state; }

  // Shows one child of `cradle`, drawn uniformly, and hides the others: goods with alternative models.
  static void ShowRandomModel(engine::Transform* cradle);

  // The store key of a one-time find, valid once created; empty for every other collectible.
  const std::string& FoundKey() const { return foundKey_; }

 protected:
  // Reports, raises CollectedEvent, pays the amount and shrinks away.
  void Collect();
  ResourceController* Resource();

 private:
  engine::TweenHandle shrink_;
  std::string foundKey_;
  // The content's values, which a thrower changes on each copy it throws out.
  int amountAtWake_ = 0;
  bool vacuumAtWake_ = false;
};

}  // namespace game
