// VictoryCanvasManager: the panel after a won sea battle, where the treasure is claimed plainly or
// multiplied by a rewarded advertisement.
#pragma once

#include "engine/core/Event.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/MonoSingleton.h"
#include "game/ship/SailScreens.h"

namespace game {

class CanvasVisibilityController;
class RewardedButton;

class VictoryCanvasManager : public MonoSingleton<VictoryCanvasManager>, public VictoryPanel {
  ENGINE_COMPONENT(VictoryCanvasManager)

 public:
  // For this long after Show only the rewarded claim is offered.
  static constexpr float kRegularClaimDelay = 2;
  static constexpr const char* kDelayedActivate = "DelayedActivate";
  static constexpr const char* kRegularClaimedEvent = "regular_victory_treasure_claimed";
  static constexpr const char* kRewardedFinishedEvent = "rewarded_victory_treasure_claimed";
  static constexpr const char* kRewardedSkippedEvent = "rewarded_victory_treasure_skipped";
  static constexpr const char* kRewardedFailedEvent = "rewarded_victory_treasure_failed";
  static constexpr const char* kRewardedUnknownEvent = "rewarded_victory_treasure_unknownError";
  static constexpr const char* kTreasureParam = "total_treasure";

  engine::Ref<engine::ui::Button> regularClaimButton;
  engine::Ref<RewardedButton> rewardedButton;
  engine::Ref<engine::ui::Text> countText;
  engine::Ref<engine::ui::Text> claimText;
  engine::Ref<engine::ui::Text> rwText;
  int rwMultiplier = 3;
  int lastTreasure = 0;
  // The panel's fade, on the same object.
  engine::Ref<CanvasVisibilityController> visibility;
  // Raised once the treasure is claimed and the panel is finished.
  engine::Event<> PanelDoneEvent;

  void Fields(engine::FieldVisitor& v) override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Awake() override;
  void OnDestroy() override;

  engine::Event<>& PanelDone() override { return PanelDoneEvent; }

  // Opens the panel for `treasure`: one claim, plain (offered after kRegularClaimDelay) or rewarded.
  void Show(int treasure);
  bool IsOpen() const { return open_; }
  void OnTapRegularClaim();
  // Whatever the advertisement's outcome the plain treasure is paid; only a finished one multiplies it.
  void OnRewardedResult(engine::RewardedResult result);

 private:
  void DelayedActivate();
  void OnRewardedTapped();
  void Claim(int amount, const char* eventName);
  void Finish();
  void SetRegularShown(bool shown);
  void SetRewardedShown(bool shown);

  engine::Ref<engine::ui::Button> rewardedClick_;
  // Between Show and the claim.
  bool open_ = false;
  // A rewarded advertisement asked for and not yet answered: the plain claim waits for it.
  bool rewardedPending_ = false;
};

}  // namespace game
