// CaptainUpgradeController: turns the levels of the captain's three upgrade buttons into game
// values: goods per catch, meal and barrel (Income), walking speed (MoveSpeed) and the most goods
// carried (Capacity). It is the goods' GoodsIncome.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "game/core/MonoSingleton.h"
#include "game/economy/GoodsIncome.h"
#include "game/upgrades/UpgradeButton.h"

namespace game {

class CaptainUpgradeController : public MonoSingleton<CaptainUpgradeController>, public GoodsIncome {
  ENGINE_COMPONENT(CaptainUpgradeController)

 public:
  // The buttons' levels are applied this long after start, once the scene has settled.
  static constexpr float kApplyDelay = 1.0f;

  // Taken from the upgrade manager when first started; a missing one counts as level 0.
  engine::Ref<UpgradeButton> IncomeButton;
  engine::Ref<UpgradeButton> MoveSpeedButton;
  engine::Ref<UpgradeButton> StackButton;

  // Set by the content; not read.
  std::vector<int> Income;
  // The captain's walking speed by MoveSpeed level.
  std::vector<float> MoveSpeed;
  // The most goods carried by Capacity level; entry 0 is never read (level 0 reads entry 1).
  std::vector<int> StackAmount;

  // The level index last applied for each type.
  int incomeLevel = 0;
  int moveSpeed = 0;
  int stackAmount = 0;

  // Goods granted per fish caught, per meal and per barrel, by Income level.
  std::vector<int> fishes;
  std::vector<int> meals;
  std::vector<int> barrels;
  // The present values of those tables; until the levels are applied, what the scene set.
  int fishAmount = 1;
  int mealAmount = 1;
  int barrelAmount = 1;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  int GoodsPerFish() const override { return fishAmount; }
  int GoodsPerMeal() const override { return mealAmount; }
  int GoodsPerBarrel() const override { return barrelAmount; }

  // Applies all three levels again after kApplyDelay.
  void SetUpgrades();
  void IncomeIncrease(int index);
  void IncreaseMovementSpeed(int index);
  void IncreaseStackAmount(int index);

 private:
  engine::Routine ApplyAfterDelay();
  engine::RoutineHandle apply_;
  // Each table warns once when it is shorter than the level asked of it.
  bool warnedFishes_ = false;
  bool warnedMeals_ = false;
  bool warnedBarrels_ = false;
  bool warnedMoveSpeed_ = false;
  bool warnedStack_ = false;
};

}  // namespace game
