/*
 * Runs the reward panel from Show to PanelDoneEvent. Show stores the treasure, offers the rewarded
 * button at once and the plain one after a delay. Either a plain tap or a rewarded result then
 * leads through Claim, which pays and reports, to Finish, which closes the panel. open_ limits
 * each showing to one payment, and rewardedPending_ holds back the plain claim while a rewarded
 * result is awaited.
 */
#include "game/screens/VictoryCanvasManager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/core/DayOfPlay.h"
#include "game/core/Role.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerController.h"
#include "game/ui/CanvasVisibilityController.h"
#include "game/upgrades/RewardedButton.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace {
// A rewarded claim pays at most this many plain ones.
constexpr int kMaxMultiplier = 100;
}  // namespace

void VictoryCanvasManager::Fields(engine::FieldVisitor& v) {
  v("regularClaimButton", regularClaimButton);
  v("rewardedButton", rewardedButton);
  v("countText", countText);
  v("claimText", claimText);
  v("rwText", rwText);
  v("rwMultiplier", rwMultiplier);
}

void VictoryCanvasManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Count(problems, "rwMultiplier", rwMultiplier, 1, kMaxMultiplier);
}

void VictoryCanvasManager::Awake() {
  Register();
  if (IsStray()) return;
  Role<VictoryPanel>::Take(*this);
  visibility = GetComponent<CanvasVisibilityController>();
  if (RewardedButton* rewarded = rewardedButton.Get()) {
    rewarded->RewardedResultEvent.Add(this, &VictoryCanvasManager::OnRewardedResult);
    // Looked up before the SetRewardedShown call below, which uses rewardedClick_ to switch the
    // button's presses.
    rewardedClick_ = rewarded->GetComponent<engine::ui::Button>();
    if (engine::ui::Button* click = rewardedClick_.Get())
      click->onClick.Add(this, &VictoryCanvasManager::OnRewardedTapped);
  }
  if (engine::ui::Button* regular = regularClaimButton.Get())
    regular->onClick.Add(this, &VictoryCanvasManager::OnTapRegularClaim);
  SetRegularShown(false);
  SetRewardedShown(false);
}

void VictoryCanvasManager::OnDestroy() {
  if (RewardedButton* rewarded = rewardedButton.Get())
    rewarded->RewardedResultEvent.Remove(this, &VictoryCanvasManager::OnRewardedResult);
}

void VictoryCanvasManager::Show(int treasure) {
  open_ = true;
  rewardedPending_ = false;
  lastTreasure = treasure;
  SetRegularShown(false);
  SetRewardedShown(true);
  if (CanvasVisibilityController* fade = visibility.Get()) fade->Show();
  const std::string amount = std::to_string(treasure);
  if (engine::ui::Text* label = countText.Get()) label->text = amount + " <sprite=0>";
  if (engine::ui::Text* label = claimText.Get()) label->text = amount;
  if (engine::ui::Text* label = rwText.Get())
    label->text = "<br>X" + std::to_string(rwMultiplier) + " <sprite=0>";
  // Showing the panel again restarts the wait, so an earlier timer can't bring the plain button up
  // too soon.
  CancelInvoke(kDelayedActivate);
  Invoke(kDelayedActivate, kRegularClaimDelay, [this] { DelayedActivate(); });
}

void VictoryCanvasManager::DelayedActivate() {
  if (open_) SetRegularShown(true);
}

void VictoryCanvasManager::OnRewardedTapped() {
  const RewardedButton* rewarded = rewardedButton.Get();
  if (!open_ || rewardedPending_ || !rewarded || rewarded->isLocked) return;
  // The advertisement is on its way: no second request, and no plain claim beside it.
  rewardedPending_ = true;
  if (engine::ui::Button* click = rewardedClick_.Get()) click->interactable = false;
  if (engine::ui::Button* regular = regularClaimButton.Get()) regular->interactable = false;
}

void VictoryCanvasManager::OnTapRegularClaim() {
  // The pending check is needed besides the disabled button: if the delay runs out after a
  // rewarded tap, DelayedActivate makes the plain button interactable again.
  if (!open_ || rewardedPending_) return;
  Claim(lastTreasure, kRegularClaimedEvent);
  Finish();
}

void VictoryCanvasManager::OnRewardedResult(engine::RewardedResult result) {
  // Finish clears open_, so a result that arrives once the panel is closed pays nothing.
  if (!open_) return;
  switch (result) {
    case engine::RewardedResult::Finished:
      // Only a finished advertisement multiplies: a treasure of 50 with a multiplier of 3 pays
      // 150. The other outcomes pay the plain 50 and differ in the event they report.
      Claim(lastTreasure * rwMultiplier, kRewardedFinishedEvent);
      break;
    case engine::RewardedResult::Skipped:
      Claim(lastTreasure, kRewardedSkippedEvent);
      break;
    case engine::RewardedResult::Failed:
      Claim(lastTreasure, kRewardedFailedEvent);
      break;
    default:
      Claim(lastTreasure, kRewardedUnknownEvent);
      break;
  }
  Finish();
}

void VictoryCanvasManager::Claim(int amount, const char* eventName) {
  if (const ResourceManager* resources = ResourceManager::instance.Get()) {
    if (ResourceController* doubloons =
            resources->GetController(ResourceController::ResourceType::Doubloon)) {
      const PlayerController* captain = PlayerController::instance.Get();
      // The doubloons are added at the captain's position, or at this panel's own when there is no
      // captain.
      doubloons->AddResource(amount, captain ? captain->transform().position() : transform().position());
    }
  }
  // The event carries the amount after multiplying, and it is sent even when no doubloon
  // controller was found to pay into.
  const engine::Params params{{kTreasureParam, static_cast<int64_t>(amount)}};
  engine::Services::Publisher().Event(eventName, CurrentDay(), &params);
}

void VictoryCanvasManager::Finish() {
  open_ = false;
  rewardedPending_ = false;
  // A plain button still waiting for its delay must not appear on a closed panel; DelayedActivate
  // checks open_ as well.
  CancelInvoke(kDelayedActivate);
  SetRegularShown(false);
  SetRewardedShown(false);
  if (CanvasVisibilityController* fade = visibility.Get()) fade->Hide();
  // Last, so a listener that opens the panel again finds it closed and ready.
  PanelDoneEvent.Raise();
}

void VictoryCanvasManager::SetRegularShown(bool shown) {
  if (engine::ui::Button* regular = regularClaimButton.Get()) {
    regular->interactable = shown;
    regular->gameObject().SetActive(shown);
  }
}

void VictoryCanvasManager::SetRewardedShown(bool shown) {
  // Showing also restores interactable, which OnRewardedTapped turned off during the previous
  // claim.
  if (engine::ui::Button* click = rewardedClick_.Get()) click->interactable = shown;
  if (RewardedButton* rewarded = rewardedButton.Get()) rewarded->gameObject().SetActive(shown);
}

}  // namespace game
