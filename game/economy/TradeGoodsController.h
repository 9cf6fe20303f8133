// TradeGoodsController: a fish, a meal or a barrel lying about. It pays the captain's present income
// for its kind, read at the moment it is collected, so an upgrade bought meanwhile counts.
#pragma once

#include "engine/core/Transform.h"
#include "game/economy/BaseCollectable.h"

namespace game {

class TradeGoodsController : public BaseCollectable {
  ENGINE_COMPONENT(TradeGoodsController)

 public:
  enum class TradeGoodType { Fish = 0, Meal = 1, Barrel = 2 };

  // Holds alternative models; one is shown at random.
  engine::Ref<engine::Transform> meshCradle;
  TradeGoodType goodsType = TradeGoodType::Fish;

  TradeGoodsController() { collectableType = ResourceController::ResourceType::TradeGoods; }

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Sets `amount` from the captain's income for goodsType; without the captain's upgrades, the
  // amount the scene set stays.
  void OnCollect(BaseCollectable& collectable);
};

}  // namespace game

ENGINE_ENUM_NAMES(game::TradeGoodsController::TradeGoodType, "Fish", "Meal", "Barrel");
