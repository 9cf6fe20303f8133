// The stage's screens as a player meets them: the menu gives way to the game panel on the first touch,
// the fail panel's RESTART and the success panel's CONTINUE change the stage once however often they
// are tapped, the victory panel pays one claim (plain after two seconds, or multiplied by a watched
// advertisement) and offers the sail again, the black fader fades one way at a time, and the
// wait-for-crew sign and the busy captain's icons pulse without piling up pulses.
#include <gtest/gtest.h>

#include <string>

#include "engine/camera/Camera.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/core/GameManager.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerUnit.h"
#include "game/screens/CanvasManager.h"
#include "game/screens/HarborHutPopUpController.h"
#include "game/screens/IdleIndicatorCanvas.h"
#include "game/screens/MagazineCanvasManager.h"
#include "game/screens/VictoryCanvasManager.h"
#include "game/upgrades/RewardedButton.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;

namespace {

using Result = RewardedResult;

// An inactive object counts as 0 whatever its canvas groups hold. The graphic's own colour is not
// read here, so the fader and the pulsing icons are checked through their Image's color.a instead.
float DrawnAlpha(const GameObject& o) {
  return o.activeInHierarchy() ? ui::CanvasGroup::Resolve(o).alpha : 0;
}

// Helpers for finding panels by their scene path and for reading what a claim paid. They look
// objects up on each call, so they find the current stage's objects after a reload too, while a
// reference kept by a test belongs to the stage it was taken from.
class ScreensTest : public gametest::StageFixture {
 protected:
  GameObject& Panel(const char* name) { return Object(std::string("Canvas/Screens/") + name); }
  GameObject& Victory(const char* path) {
    return Object(std::string("Canvas/Screens/Victory/Panel/") + path);
  }
  // The fade is in the black image's own colour rather than in a canvas group, so DrawnAlpha would
  // not show it.
  float FaderAlpha() { return Object("ScreenFader/Black").GetComponent<ui::Image>()->color.a; }
  int Doubloons() {
    return ResourceManager::instance->GetController(ResourceController::ResourceType::Doubloon)
        ->GetResource();
  }
  // The doubloons once the coins have flown to the counter.
  int DoubloonsAfterTheFlight() {
    // This moves the game on by 1.5 seconds, so a test that counts frames has to allow for the
    // time that passes inside the call.
    engine.RunFor(1.5, kDt);
    return Doubloons();
  }
  std::vector<engine::ServiceCall> VictoryEvents(const std::string& name) {
    return NamedEvents("publisher", "event", name);
  }
  // The enemy ship sunk with `treasure` aboard: the battle opens the panel.
  void WinBattle(int treasure) {
    // No battle is fought here: the panel is opened directly, so the treasure is exactly the
    // number the test gives. The single step counts towards the delay of the plain claim.
    VictoryCanvasManager::instance->Show(treasure);
    engine.Step(kDt);
  }
  // Counts the running tweens of the whole engine, not those of one object, so two readings
  // compare well only when nothing else starts or ends a tween between them.
  int Tweens() { return engine.Module<TweenManager>().ActiveCount(); }
};

// ---------------------------------------------------------------- the session's panels

TEST_F(ScreensTest, TheFirstTouchCrossFadesTheMenuIntoTheGamePanel) {
  // The size is set before the game is installed, and the tap at {270, 900} below is meant for
  // this 540 by 960 screen.
  Screen::SetSize(540, 960);
  ASSERT_TRUE(InstallGame(engine, AppOptions{}));
  engine.RunFor(8.0, kDt);
  EXPECT_EQ(Object("Canvas/Screens/MainMenu/LevelBadge/Label").GetComponent<ui::Text>()->text, "LEVEL 1");
  EXPECT_EQ(DrawnAlpha(Panel("MainMenu")), 1);
  EXPECT_EQ(DrawnAlpha(Panel("Game")), 0);
  finger.Tap({270, 900});  // the session starts on the press, a frame before the release
  // Half-way through the cross-fade both panels are half drawn; at its end only the game panel.
  engine.RunFor(CanvasManager::kPanelFadeSeconds / 2 - 2 * kDt, kDt);
  // The tolerance of 0.05 leaves room for the few frames by which the tap and the wait miss the
  // exact middle.
  EXPECT_NEAR(DrawnAlpha(Panel("MainMenu")), 0.5f, 0.05f);
  EXPECT_NEAR(DrawnAlpha(Panel("Game")), 0.5f, 0.05f);
  // The two waits add up to the fade less one frame. The frame between the tap's press and its
  // release supplies the rest, which is why the values below can be compared exactly.
  engine.RunFor(CanvasManager::kPanelFadeSeconds / 2 + kDt, kDt);
  EXPECT_EQ(DrawnAlpha(Panel("MainMenu")), 0);
  EXPECT_EQ(DrawnAlpha(Panel("Game")), 1);
  EXPECT_EQ(DrawnAlpha(Panel("Fail")), 0);
  // The heads-up display beside the panels stays in view.
  EXPECT_EQ(DrawnAlpha(Object("Canvas/HudCounters/DoubloonCounter")), 1);
}

TEST_F(ScreensTest, RestartTappedTwiceReloadsTheStageOnceAndKeepsTheProgress) {
  // Stored before the launch, so the stage loads with 77 doubloons; the same number after the
  // reload shows that the restart lost nothing and paid nothing.
  Prefs::SetInt("n_Doubloon_count", 77);
  Launch();
  // Kept to tell the two stages apart: a reload makes a new GameManager, so the instance changes
  // exactly when the stage does.
  const Ref<GameManager> before = GameManager::instance;
  GameManager::instance->EndGame(false);  // the ship sank
  // The button belongs to the stage being left, so this reference is used only before the reload.
  GameObject& restart = Panel("Fail/Restart");
  // The panel takes presses at once, while it is still fading in.
  ASSERT_LT(DrawnAlpha(restart), 0.5f);
  ASSERT_TRUE(finger.TapCentreOf(restart));
  // Half of the one-second fade gives an alpha near 0.5, and the second tap lands while the stage
  // change is already under way.
  engine.RunFor(0.5, kDt);
  EXPECT_NEAR(FaderAlpha(), 0.5f, 0.05f) << "the screen goes black over a second";
  EXPECT_TRUE(finger.TapElement(restart)) << "a second tap on the fading panel";
  // One undisturbed fade stands at about 0.75 now. Had the second tap begun it again, it would be
  // near 0.25, so the bound of 0.7 separates the two.
  engine.RunFor(0.25, kDt);
  EXPECT_GT(FaderAlpha(), 0.7f) << "the second tap did not start the fade over";
  EXPECT_EQ(GameManager::instance.Get(), before.Get()) << "not before the fade is over";
  engine.RunFor(1.0, kDt);
  // Without this check an empty instance could pass for a new manager in the comparison below.
  ASSERT_TRUE(GameManager::instance);
  EXPECT_NE(GameManager::instance.Get(), before.Get()) << "the stage was loaded again";
  EXPECT_EQ(CallsOf("publisher", "level_failed").size(), 1u);
  EXPECT_EQ(NamedEvents("app_events", "log_app_event", "level_failed").size(), 1u);
  EXPECT_EQ(Prefs::GetInt(GameManager::cumulativeStagePlayedKey, 0), 1) << "a restart plays the same stage";
  EXPECT_EQ(Doubloons(), 77);
  // Long enough for a second reload, had the extra tap queued one, to show up as another
  // level_failed call, and for the new stage to finish fading in.
  engine.RunFor(3.0, kDt);
  EXPECT_EQ(CallsOf("publisher", "level_failed").size(), 1u) << "reloaded once";
  EXPECT_NEAR(FaderAlpha(), 0, 1e-3f) << "the new stage comes up from black";
}

TEST_F(ScreensTest, ContinueTappedTwiceMovesOnOneStage) {
  Launch();
  GameManager::instance->EndGame(true);
  GameObject& next = Panel("Success/Continue");
  // Unlike the restart test, this one waits until the button can be pressed; the second tap then
  // follows at once, before the stage has changed.
  ASSERT_TRUE(finger.TapWhenPressable(next));
  ASSERT_TRUE(finger.TapElement(next));
  engine.RunFor(2.0, kDt);
  // The count starts at 1 on a fresh store, so one move makes 2 and a move for each tap would make
  // 3.
  EXPECT_EQ(Prefs::GetInt(GameManager::cumulativeStagePlayedKey, 0), 2) << "one move to the next stage";
  engine.RunFor(1.0, kDt);
  // The badge is looked up again by its path because the menu of the first stage went with the
  // reload.
  EXPECT_EQ(Object("Canvas/Screens/MainMenu/LevelBadge/Label").GetComponent<ui::Text>()->text, "LEVEL 2");
  EXPECT_EQ(Prefs::GetInt(GameManager::cumulativeStagePlayedKey, 0), 2);
}

// ---------------------------------------------------------------- the screen fader

TEST_F(ScreensTest, TheFaderFadesOutThenInAndANewFadeEndsTheRunningOne) {
  Launch();
  // The launch itself fades in from black. Waiting it out keeps that fade from mixing with the
  // ones the test starts.
  engine.RunFor(1.0, kDt);
  ASSERT_NEAR(FaderAlpha(), 0, 1e-3f) << "the stage came up from black";
  CanvasManager& screens = *CanvasManager::instance;
  // One counter for each fade, so that an ended fade calling back late would be told apart from
  // the one that replaced it.
  int outDone = 0, inDone = 0;
  screens.FadeOutScreen([&] { ++outDone; }, 1);
  engine.RunFor(0.5, kDt);
  EXPECT_NEAR(FaderAlpha(), 0.5f, 0.05f);
  // Half-way the fade turns: black at once, then clear, and the first one never completes.
  screens.FadeInScreen([&] { ++inDone; }, 1);
  // Read with no step in between: the new fade sets full black in the call itself, jumping from
  // about 0.5 to 1 rather than starting from where the old one stood.
  EXPECT_EQ(FaderAlpha(), 1);
  engine.RunFor(0.5, kDt);
  EXPECT_NEAR(FaderAlpha(), 0.5f, 0.05f);
  // By now two seconds have passed since the first fade began, twice its length, so a callback
  // still pending from it would have fired.
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(FaderAlpha(), 0);
  EXPECT_EQ(outDone, 0);
  EXPECT_EQ(inDone, 1);
}

TEST_F(ScreensTest, TheCaptainsRespawnFadesTheScreenOutAndBackIn) {
  Launch();
  engine.RunFor(1.0, kDt);
  PlayerUnit& captain = *PlayerController::instance->GetComponent<PlayerUnit>();
  // One point more than his full hit points, so a single hit kills him.
  captain.TakeDamage(captain.maxHealth + 1, captain.transform().position());
  // Stops one frame short of the collapse time, the last moment at which the screen must still be
  // clear.
  engine.RunFor(PlayerUnit::kCollapseSeconds - kDt, kDt);
  EXPECT_EQ(FaderAlpha(), 0) << "he lies dead a while first";
  // The extra frame is the one held back above, so this ends right at the end of the fade-out.
  engine.RunFor(PlayerUnit::kFadeSeconds + kDt, kDt);
  EXPECT_GT(FaderAlpha(), 0.95f) << "black while he is carried to the spawn point";
  // The sum takes kBlackSeconds from the start of the fade-out, so the fade already waited for is
  // subtracted. Then come the hold after the respawn, the fade back in and a tenth of a second to
  // spare.
  engine.RunFor(PlayerUnit::kBlackSeconds - PlayerUnit::kFadeSeconds + PlayerUnit::kRespawnHoldSeconds +
                    PlayerUnit::kFadeSeconds + 0.1,
                kDt);
  EXPECT_EQ(FaderAlpha(), 0) << "and back in";
}

TEST_F(ScreensTest, TheDebugSwitchHidesTheScreensAndShowsThemAgain) {
  Launch();
  engine.RunFor(1.0, kDt);
  GameObject& screens = Object("Canvas/Screens");
  // True means hidden here. The game panel is checked as well as its parent because it has to
  // vanish through the parent's state, without being changed itself.
  CanvasManager::instance->SetUIState(true);
  EXPECT_EQ(DrawnAlpha(Object("Canvas/Screens/Game")), 0);
  EXPECT_EQ(DrawnAlpha(screens), 0);
  CanvasManager::instance->SetUIState(false);
  EXPECT_EQ(DrawnAlpha(Object("Canvas/Screens/Game")), 1);
}

TEST_F(ScreensTest, TheHarborHutsPopUpTurnsToFaceTheCamera) {
  // The stage is not launched in this test: a tagged camera and the pop-up are the whole scene.
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  GameObject* popUp = GameObject::Create("PopUp");
  popUp->AddComponent<HarborHutPopUpController>();
  // Two places on opposite sides of the pop-up and at different heights, so a rotation that was
  // set once and left alone could not pass both rounds.
  for (const Vec3 at : {Vec3{10, 8, -10}, Vec3{-6, 3, 4}}) {
    cam->transform().SetPosition(at);
    // The direction from `at` to the origin is -at, so the camera looks at the origin from
    // wherever it stands.
    cam->transform().SetRotation(LookRotation(glm::normalize(-at)));
    engine.Step(kDt);
    // A board in the world shows its front to a camera looking along its forward axis: upright with
    // the view, so its text never reads mirrored.
    const Transform& board = popUp->transform();
    // For unit vectors a dot product of 1 means the same direction. Forward and up together fix
    // the whole rotation, so checking both also rules out a board that is tilted sideways.
    EXPECT_NEAR(glm::dot(board.forward(), cam->transform().forward()), 1, 1e-4f)
        << "its face is turned to the camera";
    EXPECT_NEAR(glm::dot(board.up(), cam->transform().up()), 1, 1e-4f) << "upright as the camera sees it";
  }
}

// ---------------------------------------------------------------- pulses

TEST_F(ScreensTest, TheWaitForCrewSignPulsesOnceHoweverOftenItIsShown) {
  Launch();
  CanvasManager& screens = *CanvasManager::instance;
  Transform& sign = Object("Canvas/Screens/WaitForCrew/Sign").transform();
  screens.ToggleCrewImage(true);
  engine.RunFor(CanvasManager::kCrewPulseSeconds, kDt);
  EXPECT_TRUE(tween::IsTweening(&sign));
  EXPECT_GT(sign.localScale().x, 1.05f);
  EXPECT_GT(DrawnAlpha(Object("Canvas/Screens/WaitForCrew")), 0.95f);
  // Taken while the sign is pulsing, so the second showing has to end one tween for the one it
  // starts or the count would rise.
  const int tweens = Tweens();
  screens.ToggleCrewImage(true);
  engine.Step(kDt);
  EXPECT_EQ(Tweens(), tweens) << "the second showing replaced the pulse instead of adding one";
  screens.ToggleCrewImage(false);
  // A second leaves time for the fade-out, after which both the pulse and the drawn panel must be
  // gone.
  engine.RunFor(1.0, kDt);
  EXPECT_FALSE(tween::IsTweening(&sign)) << "a hidden sign does not pulse on";
  EXPECT_EQ(DrawnAlpha(Object("Canvas/Screens/WaitForCrew")), 0);
}

TEST_F(ScreensTest, TheFishingIconPulsesWhileHeFishesAndFadesOutOnTheCancellingTouch) {
  // A stored level of 1 means the fishing spot is already bought; it has to be in the store before
  // the launch reads it.
  Prefs::SetInt("Sloop_FishingSpot_currentLevel", 1);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 30));
  PlaceCaptain(Ship().Find("FishingSpot")->position());
  engine.RunFor(1.0, kDt);
  ASSERT_TRUE(Prompt(Kind::Fishing).isShown);
  GameObject& fish = Object("Canvas/Screens/IdleIndicators/Fishing");
  GameObject& pot = Object("Canvas/Screens/IdleIndicators/Cooking");
  // Held by reference, so later checks read the live colour. The icon fades through this colour,
  // and 0 is its resting value.
  const ui::Image& icon = *fish.GetComponent<ui::Image>();
  EXPECT_EQ(icon.color.a, 0);
  TapPrompt(Kind::Fishing);
  engine.RunFor(IdleIndicatorCanvas::kPulseSeconds, kDt);
  EXPECT_GT(icon.color.a, 0.95f);
  EXPECT_GT(fish.transform().localScale().x, 1.1f) << "pulsing";
  EXPECT_EQ(pot.GetComponent<ui::Image>()->color.a, 0) << "only the fishing icon";
  engine.RunFor(3.0, kDt);
  // Three seconds on, the tween still runs, so the pulse repeats rather than ending after its
  // first beat.
  EXPECT_TRUE(tween::IsTweening(&fish.transform())) << "pulsing on through the bout";
  // Shown again, the icon's pulse starts over instead of adding one.
  const int tweens = Tweens();
  IdleIndicatorCanvas::instance->Show(IdleIndicatorCanvas::IndicatorType::Fishing);
  EXPECT_LE(Tweens(), tweens + 1) << "a new pulse, and the old one gone (a fade may start)";
  engine.Step(kDt);

  finger.Tap(JoystickSpot());  // the touch that ends the fishing
  // The pulsing state ends with the touch itself, while the colour still needs kFadeSeconds to
  // reach 0.
  EXPECT_FALSE(IdleIndicatorCanvas::instance->IsPulsing());
  engine.RunFor(IdleIndicatorCanvas::kFadeSeconds + kDt, kDt);
  EXPECT_EQ(icon.color.a, 0);
  EXPECT_FALSE(tween::IsTweening(&fish.transform()));
}

TEST_F(ScreensTest, TheMagazineCounterShowsWhileTheCannonFeedsItAndGoesWhenItStops) {
  Launch();
  MagazineCanvasManager& magazine = *MagazineCanvasManager::instance;
  GameObject& counter = Object("Canvas/Screens/Magazine");
  const ui::Text& label = *Object("Canvas/Screens/Magazine/Count").GetComponent<ui::Text>();
  EXPECT_EQ(DrawnAlpha(counter), 0) << "hidden until the captain mans the cannon";
  // The cannon reports after every frame it is manned; a shot takes one ball.
  for (int frame = 0; frame < 30; ++frame) {
    // Twenty frames report 3 of 5 and the last ten 2 of 5, so the label ends at \"2/5\". The
    // report comes before the step, so each frame finds a fresh one.
    magazine.UpdateMagazineText(frame < 20 ? 3 : 2, 5);
    engine.Step(kDt);
    ASSERT_EQ(DrawnAlpha(counter), 1) << "frame " << frame;
  }
  EXPECT_EQ(label.text, "2/5");
  // Nothing tells the counter to hide: it goes because two frames pass without a report.
  engine.Step(kDt);
  engine.Step(kDt);
  EXPECT_EQ(DrawnAlpha(counter), 0) << "he let go of the cannon";
  EXPECT_FALSE(magazine.IsShown());
}

// ---------------------------------------------------------------- the victory panel

struct ClaimCase {
  // The answer the advertisement service is set to give.
  Result result;
  // Doubloons the claim must add, for a treasure of 150.
  int paid;
  const char* event;
};

// GoogleTest finds this function by the type's namespace and uses it to print the parameter, so a
// failing case is named by its event.
void PrintTo(const ClaimCase& c, std::ostream* os) {
  *os << c.event;
}

class VictoryClaimTest : public ScreensTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(VictoryClaimTest, TheRewardedClaimPaysOnceAndOnlyAWatchedAdvertisementMultiplies) {
  const ClaimCase c = GetParam();
  services->Config().rewardedResult = c.result;
  Launch();
  engine.RunFor(1.0, kDt);
  // Payments are measured as a difference from this balance, so the doubloons the stage starts
  // with do not matter.
  const int before = Doubloons();
  WinBattle(150);
  EXPECT_EQ(Victory("Treasure/Count").GetComponent<ui::Text>()->text, "150 <sprite=0>");
  EXPECT_EQ(Victory("ClaimX3/Amount").GetComponent<ui::Text>()->text, "<br>X3 <sprite=0>");
  GameObject& rewarded = Victory("ClaimX3");
  ASSERT_TRUE(finger.TapWhenPressable(rewarded));
  engine.RunFor(4.0, kDt);  // the advertisement plays and answers
  EXPECT_EQ(DoubloonsAfterTheFlight() - before, c.paid);
  const auto events = VictoryEvents(c.event);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params["level"], 1) << "the day";
  // The event carries the amount paid, not the treasure on board: 450 for a watched advertisement,
  // 150 otherwise.
  EXPECT_EQ(events[0].params["params"]["total_treasure"], c.paid);
  EXPECT_FALSE(VictoryCanvasManager::instance->IsOpen());
  EXPECT_EQ(DrawnAlpha(Object("Canvas/Screens/Victory")), 0);

  // A late second answer of the advertisement, and taps where the buttons were, pay nothing more.
  rewarded.GetComponent<RewardedButton>()->AfterRewarded(Result::Finished);
  ASSERT_TRUE(finger.TapCentreOf(rewarded));
  ASSERT_TRUE(finger.TapCentreOf(Victory("Claim")));
  engine.RunFor(3.0, kDt);
  EXPECT_EQ(DoubloonsAfterTheFlight() - before, c.paid);
  EXPECT_EQ(VictoryEvents(c.event).size(), 1u);
  EXPECT_TRUE(VictoryEvents("regular_victory_treasure_claimed").empty());
}

// A finished advertisement pays 3 x 150 = 450. Skipped and failed ones both pay the plain 150 and
// differ only in the event they send.
INSTANTIATE_TEST_SUITE_P(
    Results, VictoryClaimTest,
    ::testing::Values(ClaimCase{Result::Finished, 450, "rewarded_victory_treasure_claimed"},
                      ClaimCase{Result::Skipped, 150, "rewarded_victory_treasure_skipped"},
                      ClaimCase{Result::Failed, 150, "rewarded_victory_treasure_failed"}));

TEST_F(ScreensTest, ThePlainClaimShowsTwoSecondsAfterThePanelAndPaysTheTreasureOnce) {
  Launch();
  engine.RunFor(1.0, kDt);
  const int before = Doubloons();
  WinBattle(150);
  GameObject& claim = Victory("Claim");
  // Begins at one frame because WinBattle has already stepped once, and stops a frame short of the
  // delay so that rounding in the sum cannot cross it.
  for (double t = kDt; t < VictoryCanvasManager::kRegularClaimDelay - kDt; t += kDt) {
    ASSERT_FALSE(claim.activeInHierarchy()) << "shown early, at " << t << " s";
    engine.Step(kDt);
  }
  engine.RunFor(2 * kDt, kDt);
  ASSERT_TRUE(finger.StepUntilPressable(claim));
  EXPECT_EQ(claim.transform().Find("Amount")->gameObject().GetComponent<ui::Text>()->text, "150");
  ASSERT_TRUE(finger.TapElement(claim));
  // The second tap goes to the same place at once, before the payment has reached the counter, so
  // a claim that paid per tap would add 300.
  ASSERT_TRUE(finger.TapCentreOf(claim));
  EXPECT_EQ(DoubloonsAfterTheFlight() - before, 150);
  const auto events = VictoryEvents("regular_victory_treasure_claimed");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params["params"]["total_treasure"], 150);
  EXPECT_FALSE(claim.activeInHierarchy());
}

TEST_F(ScreensTest, AnAdvertisementInFlightHoldsThePlainClaimUntilItAnswers) {
  services->Config().closeAdsOnPump = false;  // the ad stays up until it is closed
  services->Config().rewardedResult = Result::Skipped;
  Launch();
  engine.RunFor(1.0, kDt);
  const int before = Doubloons();
  WinBattle(150);
  GameObject& claim = Victory("Claim");
  // The plain claim has to be up first, otherwise there would be no button for the advertisement
  // to hold back.
  ASSERT_TRUE(finger.StepUntilPressable(claim, VictoryCanvasManager::kRegularClaimDelay + 0.5));
  ASSERT_TRUE(finger.TapElement(Victory("ClaimX3")));
  engine.Step(kDt);
  EXPECT_FALSE(testtouch::Finger::Enabled(claim)) << "no plain claim beside the advertisement";
  ASSERT_TRUE(finger.TapCentreOf(claim));
  ASSERT_TRUE(finger.TapCentreOf(Victory("ClaimX3")));
  // The 1.5 seconds spent in this call pass with the advertisement still up, so neither of the two
  // taps above paid anything.
  EXPECT_EQ(DoubloonsAfterTheFlight(), before);
  EXPECT_EQ(CallsOf("ads", "show_rewarded").size(), 1u) << "one advertisement asked for";
  // Closing delivers the Skipped answer set at the top, and only then is the claim settled.
  services->Ads().CloseAd();
  engine.RunFor(0.5, kDt);
  EXPECT_EQ(DoubloonsAfterTheFlight() - before, 150) << "a skipped advertisement pays the plain treasure";
  EXPECT_EQ(VictoryEvents("rewarded_victory_treasure_skipped").size(), 1u);
  EXPECT_TRUE(VictoryEvents("regular_victory_treasure_claimed").empty());
}

TEST_F(ScreensTest, AClaimBeforeTheDelayCancelsThePlainButtonsShowing) {
  Launch();
  engine.RunFor(1.0, kDt);
  WinBattle(150);
  ASSERT_TRUE(finger.TapWhenPressable(Victory("ClaimX3")));
  GameObject& claim = Victory("Claim");
  // With the two-second delay this watches for six seconds, well past the moment at which an
  // uncancelled timer would bring the button up.
  for (double t = 0; t < 2 * VictoryCanvasManager::kRegularClaimDelay + 2; t += kDt) {
    ASSERT_FALSE(claim.activeInHierarchy()) << "the plain claim came up after the panel was done, at " << t;
    engine.Step(kDt);
  }
  EXPECT_FALSE(VictoryCanvasManager::instance->IsOpen());
  EXPECT_EQ(VictoryEvents("rewarded_victory_treasure_claimed").size(), 1u);
}

TEST_F(ScreensTest, AWonBattlesClaimOffersTheSailAgain) {
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 30));
  GameObject& sail = Object("Canvas/SailButton");
  ASSERT_FALSE(sail.activeInHierarchy()) << "nothing to sail on from while under way";
  WinBattle(150);
  // The plain claim appears only after this delay, so waiting here leaves the tap below just the
  // button's own appearing to wait for.
  engine.RunFor(VictoryCanvasManager::kRegularClaimDelay, kDt);
  ASSERT_TRUE(finger.TapWhenPressable(Victory("Claim")));
  EXPECT_TRUE(finger.StepUntilPressable(sail, 2.0)) << "SET SAIL is offered again after the claim";
}

}  // namespace
