/*
 * Runs a fixed-rate exchange between two resource counters. Awake fills the labels and hooks up
 * the button; Start then fetches the counters from the resource manager and subscribes to the
 * goods counter. From then on a tap or a change in the goods count ends in UpdateState, which
 * decides whether the button responds. Until both counters are found, OnTap trades nothing and
 * only refreshes the button.
 */
#include "game/economy/TradeAreaController.h"

#include <string>

#include "engine/core/Transform.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerController.h"
#include "game/util/ContentBounds.h"

namespace game {

using ResourceType = ResourceController::ResourceType;

void TradeAreaController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  if (doubloonValue <= 0) problems.push_back({"doubloonValue", "a trade must pay at least one doubloon"});
  if (tradeGoodsValue <= 0) problems.push_back({"tradeGoodsValue", "a trade must take at least one good"});
  // Values of 0 or less are reported above, so the range check runs only past the maximum and one
  // value does not yield two problems.
  if (doubloonValue > bounds::kMaxAmount)
    bounds::Count(problems, "doubloonValue", doubloonValue, 1, bounds::kMaxAmount);
  if (tradeGoodsValue > bounds::kMaxAmount)
    bounds::Count(problems, "tradeGoodsValue", tradeGoodsValue, 1, bounds::kMaxAmount);
}

void TradeAreaController::Awake() {
  if (engine::ui::Text* label = doubloonText.Get()) label->text = std::to_string(doubloonValue);
  if (engine::ui::Text* label = tradeGoodsText.Get()) label->text = std::to_string(tradeGoodsValue);
  button = GetComponentInChildren<engine::ui::Button>(true);
  if (engine::ui::Button* b = button.Get()) b->onClick.Add(this, &TradeAreaController::OnTap);
}

void TradeAreaController::Start() {
  if (const ResourceManager* resources = ResourceManager::instance.Get()) {
    doubloonResource = resources->GetController(ResourceType::Doubloon);
    lootResource = resources->GetController(ResourceType::TradeGoods);
  }
  if (ResourceController* loot = lootResource.Get())
    loot->ResourceChangedEvent.Add(this, &TradeAreaController::OnLootChanged);
  UpdateState();
}

void TradeAreaController::OnTap() {
  ResourceController* loot = lootResource.Get();
  ResourceController* doubloons = doubloonResource.Get();
  // The capacity is asked before anything is spent: goods taken for doubloons the counter then
  // refuses would simply be lost.
  if (loot && doubloons && loot->GetResource() >= tradeGoodsValue && !doubloons->MaxCheck(doubloonValue) &&
      loot->SpendResource(tradeGoodsValue)) {
    // Reached only once SpendResource has succeeded, so no doubloons are paid for goods that were
    // not taken. Without a captain the stall's own position is passed instead.
    const PlayerController* captain = PlayerController::instance.Get();
    const engine::Vec3 from = captain ? captain->transform().position() : transform().position();
    doubloons->AddResource(doubloonValue, from);
  }
  UpdateState();
}

void TradeAreaController::UpdateState() {
  engine::ui::Button* b = button.Get();
  if (!b) return;
  const ResourceController* loot = lootResource.Get();
  // Looks at the goods alone: with a full doubloon counter the button still responds and OnTap
  // refuses the trade. At a price of 5, 4 goods disable it and 5 enable it.
  b->interactable = loot && loot->GetResource() >= tradeGoodsValue;
}

void TradeAreaController::OnLootChanged(int /*oldCount*/, int /*newCount*/) {
  UpdateState();
}

}  // namespace game
