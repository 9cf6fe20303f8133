/*
 * Shows a random model on creation and, when its collected event fires, overwrites the amount with
 * the captain's current figure for this kind of good.
 */
#include "game/economy/TradeGoodsController.h"

#include "game/upgrades/CaptainUpgradeController.h"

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
  const CaptainUpgradeController* captain = CaptainUpgradeController::instance.Get();
  if (!captain) return;
  // A value outside the three kinds matches no case and leaves the amount as it was.
  switch (goodsType) {
    case TradeGoodType::Fish:
      amount = captain->fishAmount;
      break;
    case TradeGoodType::Meal:
      amount = captain->mealAmount;
      break;
    case TradeGoodType::Barrel:
      amount = captain->barrelAmount;
      break;
  }
}

}  // namespace game
