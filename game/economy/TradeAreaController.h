// TradeAreaController: the harbor stall where the captain sells trade goods. One tap of its button
// exchanges a fixed number of goods for a fixed number of doubloons; the button can be tapped
// exactly while the captain holds enough goods.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/economy/ResourceController.h"

namespace game {

class TradeAreaController : public engine::Component {
  ENGINE_COMPONENT(TradeAreaController)

 public:
  // Doubloons received and trade goods given per trade.
  int doubloonValue = 0;
  int tradeGoodsValue = 0;
  engine::Ref<engine::ui::Text> doubloonText;
  engine::Ref<engine::ui::Text> tradeGoodsText;
  // The first button on the object or below it, inactive ones included, taken when created.
  engine::Ref<engine::ui::Button> button;
  // The doubloon and trade-goods counters, taken when first started.
  engine::Ref<ResourceController> doubloonResource;
  engine::Ref<ResourceController> lootResource;

  void Fields(engine::FieldVisitor& v) override {
    v("doubloonValue", doubloonValue);
    v("tradeGoodsValue", tradeGoodsValue);
    v("doubloonText", doubloonText);
    v("tradeGoodsText", tradeGoodsText);
  }
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  void Awake() override;
  void Start() override;

  // One trade. Nothing is spent when the goods fall short or the doubloons would pass their
  // capacity (the counter then shows its capacity pop-up).
  void OnTap();
  // The button is interactable exactly while the goods cover one trade.
  void UpdateState();
  void OnLootChanged(int oldCount, int newCount);
};

}  // namespace game
