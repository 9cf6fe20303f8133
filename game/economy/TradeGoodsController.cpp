/*
 * Prices a collectable by its kind: Awake subscribes OnCollect to the object's own CollectedEvent,
 * and that handler overwrites the amount with the matching figure from GoodsIncome.
 */
#include "game/economy/TradeGoodsController.h"

#include "game/core/Role.h"
#include "game/economy/GoodsIncome.h"

namespace game {

void TradeGoodsController::Fields(engine::FieldVisitor& v) {
  BaseCollectable::Fields(v);
  v("meshCradle", meshCradle);
  v("goodsType", goodsType);
}

void TradeGoodsController::Awake() {
  BaseCollectable::Awake();
  ShowRandomModel(meshCradle.Get());
  CollectedEvent.Add(this, &TradeGoodsController::OnCollect);
}

void TradeGoodsController::OnCollect(BaseCollectable& /*collectable*/) {
  const GoodsIncome* income = Role<GoodsIncome>::Get();
  if (!income) return;
  // There is no default case: a value outside the three kinds leaves the amount as it was.
  switch (goodsType) {
    case TradeGoodType::Fish:
      amount = income->GoodsPerFish();
      break;
    case TradeGoodType::Meal:
      amount = income->GoodsPerMeal();
      break;
    case TradeGoodType::Barrel:
      amount = income->GoodsPerBarrel();
      break;
  }
}

}  // namespace game
