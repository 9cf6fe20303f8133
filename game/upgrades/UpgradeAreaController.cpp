#include "game/upgrades/UpgradeAreaController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/Easing.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Graphic.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/economy/ResourceVisual.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace tween = engine::tween;
using engine::Ease;
using engine::Vec3;

void UpgradeAreaController::Fields(engine::FieldVisitor& v) {
  v("resourceType", resourceType);
  v("saveName", saveName);
  v("fillCooldown", fillCooldown);
  v("spendCooldown", spendCooldown);
  v("startShown", startShown);
  v("upgradeCosts", upgradeCosts);
  v("landingPos", landingPos);
  v("visualCradle", visualCradle);
  v("fillImage", fillImage);
  v("progressImage", progressImage);
  v("costText", costText);
}

// A price below 1 could never be paid off: nothing would be asked for and the level never bought.
void UpgradeAreaController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Prices(problems, "upgradeCosts", upgradeCosts);
  bounds::Seconds(problems, "fillCooldown", fillCooldown, false);
  bounds::Seconds(problems, "spendCooldown", spendCooldown, false);
}

int UpgradeAreaController::GetCurrentCost() const {
  // Guards the index: at the last level currentLevel equals the table's size, one past its end.
  if (currentLevel < 0 || IsMaxed()) return 0;
  return upgradeCosts[static_cast<size_t>(currentLevel)];
}

void UpgradeAreaController::Awake() {
  parentShip = GetComponentInParent<ShipController>(true);
  const ShipController* ship = parentShip.Get();
  if (!ship) engine::LogWarning("UpgradeAreaController: '" + gameObject().Path() + "' lies below no ship");
  // The ship type keeps areas of the same name on different ship types under separate keys. The
  // prefix is added to the field itself, so this may run only once per area, and before Load,
  // which uses the keys.
  saveName = std::string(ship ? engine::EnumName(ship->shipType) : "") + "_" + saveName;
  levelKey_ = saveName + kLevelSuffix;
  neededKey_ = saveName + kNeededSuffix;
  resourceType = ResourceController::ResourceType::Doubloon;
  flights_.reserve(8);
  Load();

  // A fully bought area stays hidden even when the content asks for it to be shown.
  const bool shown = !IsMaxed() && startShown;
  hidden = !shown;
  if (engine::Transform* cradle = visualCradle.Get()) {
    cradle->gameObject().SetActive(shown);
    cradle->SetLocalScale(Vec3(shown ? 1.0f : 0.0f));
  }
  SetCostLabelActive(shown);
  SetFill(0);
  UpdateCostText();
}

void UpgradeAreaController::Start() {
  // Raised before the ship manager is looked up, so listeners learn the stored level even in a
  // scene without one.
  AreaLoadedEvent.Raise(currentLevel);
  PlayerShipManager* ships = PlayerShipManager::instance.Get();
  if (!ships) return;
  ships->HarborEnteredEvent.Add(this, &UpgradeAreaController::OnHarborEnter);
  ships->HarborLeftEvent.Add(this, &UpgradeAreaController::OnHarborLeft);
  // A ship already lying at the harbor will not raise the entry event for this late subscriber.
  if (ships->movementState == PlayerShipManager::ShipMovementState::IdleAtHarbor) OnHarborEnter();
}

void UpgradeAreaController::Load() {
  // Both keys are always written together, so one without the other, a level below 0 or an amount
  // owed outside the level's price can only come from a damaged store: the level reads as nothing
  // bought and the amount as the whole price.
  const bool hasLevel = engine::Prefs::HasKey(levelKey_);
  const bool hasNeeded = engine::Prefs::HasKey(neededKey_);
  currentLevel = engine::Prefs::GetInt(levelKey_, 0);
  if (currentLevel < 0) {
    engine::LogWarning("UpgradeAreaController: '" + levelKey_ + "' holds " + std::to_string(currentLevel) +
                       "; read as 0");
    currentLevel = 0;
  }
  const int cost = GetCurrentCost();
  resourceNeeded = engine::Prefs::GetInt(neededKey_, cost);
  // A bought-out area owes nothing whatever is stored beside its level.
  if (hasLevel != hasNeeded && !(hasLevel && IsMaxed())) {
    engine::LogWarning("UpgradeAreaController: '" + (hasLevel ? neededKey_ : levelKey_) +
                       "' is missing beside '" + (hasLevel ? levelKey_ : neededKey_) + "'; " +
                       (hasLevel ? "the level's whole price is owed" : "read as level 0"));
  }
  // A bought-out area keeps what its last batch paid beyond the price as an amount of 0 or below.
  const bool inRange = IsMaxed() ? resourceNeeded <= 0 : resourceNeeded >= 1 && resourceNeeded <= cost;
  if (!inRange) {
    engine::LogWarning("UpgradeAreaController: '" + neededKey_ + "' holds " + std::to_string(resourceNeeded) +
                       " for a level priced " + std::to_string(cost) + "; the whole price is owed");
    resourceNeeded = cost;
  }
}

void UpgradeAreaController::Settled(int& level, int& needed) const {
  level = currentLevel;
  needed = resourceNeeded;
  // As Receive does, landing by landing in the order they left.
  for (const Flight& flight : flights_) {
    needed -= flight.amount;
    if (needed > 0) continue;
    ++level;
    if (level < static_cast<int>(upgradeCosts.size())) needed = upgradeCosts[static_cast<size_t>(level)];
  }
}

void UpgradeAreaController::WriteSettled() {
  int level = 0;
  int needed = 0;
  Settled(level, needed);
  engine::Prefs::SetInt(levelKey_, level);
  engine::Prefs::SetInt(neededKey_, needed);
}

void UpgradeAreaController::LateUpdate() {
  save_.Tick();
}

void UpgradeAreaController::SetFill(float amount) {
  if (engine::ui::Image* image = fillImage.Get()) image->fillAmount = amount;
}

void UpgradeAreaController::SetCostLabelActive(bool active) {
  if (engine::ui::Text* label = costText.Get()) label->gameObject().SetActive(active);
}

void UpgradeAreaController::UpdateCostText() {
  if (engine::ui::Text* label = costText.Get()) label->text = std::to_string(resourceNeeded);
  if (engine::ui::Image* image = progressImage.Get()) {
    // With a price of 50 and 20 still owed the bar stands at 1 - 20 / 50 = 0.6. The clamp covers a
    // stored debt larger than the present price.
    const int cost = GetCurrentCost();
    // With nothing left for sale the bar stands full.
    image->fillAmount =
        cost > 0
            ? engine::mathf::Clamp01(1.0f - static_cast<float>(resourceNeeded) / static_cast<float>(cost))
            : 1.0f;
  }
}

void UpgradeAreaController::OnHarborEnter() {
  if (hidden && !IsMaxed()) Show();
}

void UpgradeAreaController::OnHarborLeft() {
  if (hidden) return;
  // Forgets the payer so that a later show does not charge a captain who has since left the pad.
  spender = nullptr;
  SetFill(0);
  Hide();
}

void UpgradeAreaController::Show() {
  if (!hidden) return;
  SetCostLabelActive(true);
  // Stops a hide still in progress, whose completion would switch the cradle off again.
  cradleTween_.Kill();
  engine::Transform* cradle = visualCradle.Get();
  if (!cradle) {
    hidden = false;
    return;
  }
  cradle->gameObject().SetActive(true);
  const engine::Ref<UpgradeAreaController> self(this);
  // Only the finished animation clears the flag, so Update takes no payment while the pad is still
  // growing.
  cradleTween_ = tween::Scale(*cradle, 1.0f, kShowDuration).SetEase(Ease::OutBack).OnComplete([self] {
    if (UpgradeAreaController* area = self.Get()) area->hidden = false;
  });
}

void UpgradeAreaController::Hide() {
  if (hidden) return;
  SetCostLabelActive(false);
  // Set before the animation so that paying stops at once; the cradle stays active until it has
  // shrunk to nothing.
  hidden = true;
  cradleTween_.Kill();
  engine::Transform* cradle = visualCradle.Get();
  if (!cradle) return;
  const engine::Ref<engine::Transform> cradleRef(cradle);
  cradleTween_ = tween::Scale(*cradle, 0.0f, kShowDuration).SetEase(Ease::InBack).OnComplete([cradleRef] {
    if (engine::Transform* t = cradleRef.Get()) t->gameObject().SetActive(false);
  });
}

ResourceSpender* UpgradeAreaController::SpenderOf(const engine::Collider& collider) {
  // The spender is sought on the rigidbody's object, so a collider elsewhere on that body counts
  // too.
  const engine::Rigidbody* body = collider.attachedRigidbody();
  return body ? body->GetComponent<ResourceSpender>() : nullptr;
}

void UpgradeAreaController::OnTriggerEnter(engine::Collider& other) {
  ResourceSpender* newcomer = SpenderOf(other);
  if (!newcomer) return;
  spender = newcomer;
  // Stepping on again restarts both the hold and the growth of the batches.
  playerEnterTimestamp = engine::Time::time();
}

void UpgradeAreaController::OnTriggerExit(engine::Collider& other) {
  if (!SpenderOf(other)) return;
  spender = nullptr;
  SetFill(0);
}

void UpgradeAreaController::Update() {
  if (hidden) return;
  ResourceSpender* payer = spender.Get();
  if (!payer) return;
  const float now = engine::Time::time();
  const float standing = now - playerEnterTimestamp;
  if (standing < fillCooldown) {
    SetFill(standing / fillCooldown);
    return;
  }
  SetFill(1);
  if (!(now > requestResourceTimestamp + spendCooldown)) return;
  if (resourceNeeded - resourcesInFlight < 1) return;
  // Not cut to what is owed: the last batch of a level may pay more than its price.
  const int batch = std::min(kMaxBatch, static_cast<int>(std::floor(kBatchGrowthPerSecond * standing)) + 1);
  requestResourceTimestamp = now;
  ResourceVisual* visual = payer->RequestResource(resourceType, batch);
  if (!visual) return;
  visual->MoveToUpgradeArea(landingPos.Get());
  visual->ResourceLandedEvent.Add(this, &UpgradeAreaController::OnResourceLanded);
  resourcesInFlight += visual->carriedAmount;
  ENGINE_ASSERT(std::none_of(flights_.begin(), flights_.end(),
                             [visual](const Flight& f) { return f.visual.Get() == visual; }),
                "one coin visual flies to a pad twice");
  flights_.push_back({engine::Ref<ResourceVisual>(visual), visual->carriedAmount});
  // The lowered count and the debt it pays go into this frame's save together, whatever the
  // throttles: the store commits a frame's writes at once, so a kill never finds one without the other.
  if (ResourceController* counter = Counter()) counter->PerformSave();
  PerformSave();
}

ResourceController* UpgradeAreaController::Counter() {
  if (!counter_) {
    const ResourceManager* manager = ResourceManager::instance.Get();
    counter_ = manager ? manager->GetController(resourceType) : nullptr;
  }
  return counter_.Get();
}

void UpgradeAreaController::OnResourceLanded(ResourceVisual* visual) {
  // Each flight subscribes anew, so a subscription left behind would count a later landing of the
  // same visual twice.
  visual->ResourceLandedEvent.Remove(this, &UpgradeAreaController::OnResourceLanded);
  int amount = visual->carriedAmount;
  for (size_t i = 0; i < flights_.size(); ++i) {
    if (flights_[i].visual.Get() != visual) continue;
    // The amount noted at departure takes precedence over what the visual reports on landing.
    amount = flights_[i].amount;
    flights_.erase(flights_.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  Receive(amount);
}

void UpgradeAreaController::Receive(int amount) {
  resourcesInFlight -= amount;
  ENGINE_ASSERT(resourcesInFlight >= 0, "more landed on a pad than flew to it");
  resourceNeeded -= amount;
  if (resourceNeeded <= 0) {
    engine::Services::Publisher().Event(std::string(engine::EnumName(resourceType)) + kSpentSuffix,
                                        GetCurrentCost());
    ENGINE_ASSERT(!IsMaxed(), "a pad bought past its last level");
    ++currentLevel;
    AreaUpgradedEvent.Raise(currentLevel);
    if (IsMaxed()) {
      Hide();
    } else {
      resourceNeeded = GetCurrentCost();
    }
  }
  UpdateCostText();
  Save();
}

void UpgradeAreaController::SettleResourcesInFlight() {
  // Taken one at a time: a level bought on the way may make a listener touch the area again.
  while (!flights_.empty()) {
    const Flight flight = flights_.front();
    flights_.erase(flights_.begin());
    if (ResourceVisual* visual = flight.visual.Get())
      visual->ResourceLandedEvent.Remove(this, &UpgradeAreaController::OnResourceLanded);
    Receive(flight.amount);
  }
  save_.Flush();
}

// The engine makes the store durable right after these handlers; a paused app may be killed
// before the doubloons in the air land, and the counter already lost them.
void UpgradeAreaController::OnApplicationPause(bool paused) {
  if (paused) SettleResourcesInFlight();
}

void UpgradeAreaController::OnApplicationQuit() {
  SettleResourcesInFlight();
}

void UpgradeAreaController::OnDisable() {
  save_.OnDisable();
}

void UpgradeAreaController::OnDestroy() {
  save_.OnDestroy();
}

}  // namespace game
