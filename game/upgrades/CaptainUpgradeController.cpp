/*
 * Looks up the captain's values by upgrade level and hands them to the code that uses them. Start
 * takes three buttons from the upgrade manager, subscribes one method to each, and schedules a
 * delayed pass that runs the same three methods with the buttons' levels. The goods amounts are
 * kept here and read through the GoodsIncome getters, while speed and carrying limit are written
 * straight into the mover and the stack.
 */
#include "game/upgrades/CaptainUpgradeController.h"

#include <algorithm>
#include <string>

#include "game/core/Logger.h"
#include "game/core/Role.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerController.h"
#include "game/player/StackController.h"
#include "game/upgrades/UpgradeManager.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace {

// The entry for `index`, the last one when the table is shorter (warned once), or null when empty.
template <class T>
const T* Entry(const std::vector<T>& table, int index, bool& warned, const char* tableName) {
  if (table.empty() || index >= static_cast<int>(table.size())) {
    if (!warned) {
      warned = true;
      Logger::Log(
          std::string("Captain upgrades: ") + tableName + " has no entry for level " + std::to_string(index),
          Logger::LogLevel::Warning);
    }
    // This return must come before the clamp: with no entries the upper bound would be -1, below
    // the lower one, which std::clamp does not allow.
    if (table.empty()) return nullptr;
  }
  // With three entries, index 5 reads entry 2. A negative index reads entry 0 and gives no
  // warning, since only the upper end is tested above.
  const int clamped = std::clamp(index, 0, static_cast<int>(table.size()) - 1);
  return &table[static_cast<size_t>(clamped)];
}

int LevelOf(const engine::Ref<UpgradeButton>& button) {
  const UpgradeButton* b = button.Get();
  return b ? b->upgradeLevel : 0;
}

}  // namespace

void CaptainUpgradeController::Fields(engine::FieldVisitor& v) {
  v("Income", Income);
  v("MoveSpeed", MoveSpeed);
  v("StackAmount", StackAmount);
  v("fishes", fishes);
  v("meals", meals);
  v("barrels", barrels);
  v("fishAmount", fishAmount);
  v("mealAmount", mealAmount);
  v("barrelAmount", barrelAmount);
}

void CaptainUpgradeController::Awake() {
  Register();
  if (!IsStray()) Role<GoodsIncome>::Take(*this);
}

void CaptainUpgradeController::Start() {
  if (const UpgradeManager* upgrades = UpgradeManager::instance.Get()) {
    IncomeButton = upgrades->GetButton(UpgradeType::Income);
    MoveSpeedButton = upgrades->GetButton(UpgradeType::MoveSpeed);
    StackButton = upgrades->GetButton(UpgradeType::Capacity);
  }
  if (UpgradeButton* b = IncomeButton.Get())
    b->UpgradeLeveledUpEvent.Add(this, &CaptainUpgradeController::IncomeIncrease);
  if (UpgradeButton* b = MoveSpeedButton.Get())
    b->UpgradeLeveledUpEvent.Add(this, &CaptainUpgradeController::IncreaseMovementSpeed);
  if (UpgradeButton* b = StackButton.Get())
    b->UpgradeLeveledUpEvent.Add(this, &CaptainUpgradeController::IncreaseStackAmount);
  SetUpgrades();
}

void CaptainUpgradeController::SetUpgrades() {
  // The single handle apply_ holds the pending pass, so a second call within the delay starts the
  // wait again instead of queueing another pass.
  RestartRoutine(apply_, ApplyAfterDelay());
}

engine::Routine CaptainUpgradeController::ApplyAfterDelay() {
  co_await engine::WaitSeconds(kApplyDelay);
  // The levels are read after the wait, so a level gained in the meantime is applied as it now
  // stands and not overwritten by an older one.
  IncomeIncrease(LevelOf(IncomeButton));
  IncreaseMovementSpeed(LevelOf(MoveSpeedButton));
  IncreaseStackAmount(LevelOf(StackButton));
}

void CaptainUpgradeController::IncomeIncrease(int index) {
  incomeLevel = index;
  // Each table is looked up on its own and may have its own length. An empty one leaves its amount
  // unchanged.
  if (const int* v = Entry(fishes, index, warnedFishes_, "fishes")) fishAmount = *v;
  if (const int* v = Entry(meals, index, warnedMeals_, "meals")) mealAmount = *v;
  if (const int* v = Entry(barrels, index, warnedBarrels_, "barrels")) barrelAmount = *v;
}

void CaptainUpgradeController::IncreaseMovementSpeed(int index) {
  moveSpeed = index;
  const float* speed = Entry(MoveSpeed, index, warnedMoveSpeed_, "MoveSpeed");
  if (!speed) return;
  const PlayerController* captain = PlayerController::instance.Get();
  AgentMover* mover = captain ? captain->mover.Get() : nullptr;
  // Without a captain, or when he has no mover, the shared AgentMover instance takes the speed. If
  // that is missing too, only the level index is recorded.
  if (!mover) mover = AgentMover::instance.Get();
  if (mover) mover->movementSpeed = *speed;
}

void CaptainUpgradeController::IncreaseStackAmount(int index) {
  // Level 0 carries as much as level 1: the first entry of the table is never read.
  const int used = index == 0 ? 1 : index;
  // This keeps the index after the substitution, so level 0 is recorded as 1, unlike incomeLevel
  // and moveSpeed, which keep the level as given.
  stackAmount = used;
  const int* limit = Entry(StackAmount, used, warnedStack_, "StackAmount");
  if (!limit) return;
  const PlayerController* captain = PlayerController::instance.Get();
  if (StackController* stack = captain ? captain->stack.Get() : nullptr) stack->elementLimit = *limit;
}

void CaptainUpgradeController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // Income is not read, so it is not held to a bound.
  bounds::Table(problems, "MoveSpeed", MoveSpeed, 0.0f, bounds::kMaxRate);
  bounds::Table(problems, "StackAmount", StackAmount, 0, bounds::kMaxStackElements);
  bounds::Table(problems, "fishes", fishes, 0, bounds::kMaxAmount);
  bounds::Table(problems, "meals", meals, 0, bounds::kMaxAmount);
  bounds::Table(problems, "barrels", barrels, 0, bounds::kMaxAmount);
}

}  // namespace game
