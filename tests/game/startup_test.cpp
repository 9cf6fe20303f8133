// The entry scene's start-up: splash bar, analytics and ads, then the first stage.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/core/SplashScreenController.h"
#include "game/services/AdsManager.h"
#include "game/services/Analytics.h"
#include "game/services/EventAnalyticsController.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

// Every test here drives a small scene of its own through the fixture's engine. They read results
// from two records: the captured log and the list of calls the fake services received.
class StartupTest : public gametest::GameFixture {
 protected:
  // Registers the scene list by position. The splash test ends on build index 2, so the empty slot
  // at index 1 must stay to keep the stage third. A loader returns true to report that its scene
  // was built, and the stage holds only a GameManager because the tests check nothing more of it
  // than its index and frame rate.
  void UseEntryAndStage() {
    engine.SetSceneList({{"entry",
                          [](Scene&) {
                            GameObject::Create("Analytics")->AddComponent<Analytics>();
                            GameObject::Create("EventAnalytics")->AddComponent<EventAnalyticsController>();
                            GameObject::Create("Ads")->AddComponent<AdsManager>();
                            GameObject::Create("Splash")->AddComponent<SplashScreenController>();
                            return true;
                          }},
                         {"unused", nullptr},
                         {"stage", [](Scene&) {
                            GameObject::Create("GameManager")->AddComponent<GameManager>();
                            return true;
                          }}});
  }
};

}  // namespace

// Follows one start-up along its time line: a few frames in, about one second in, just short of
// five seconds, and just past it. Checking both sides of the five-second mark catches a splash
// that ends early as well as one that never ends.
TEST_F(StartupTest, SplashRunsFiveSecondsThenTheFirstStageLoadsAt120Fps) {
  UseEntryAndStage();
  LogCapture cap;
  ASSERT_TRUE(engine.LoadSceneNow(0));
  engine.Run(8, kDt);
  EXPECT_EQ(Application::targetFrameRate(), 999) << "the entry scene runs unthrottled";
  EXPECT_EQ(Application::vSyncCount(), 0);
  EXPECT_EQ(cap.Count("(Analytics) Begin game."), 1);
  EXPECT_EQ(cap.Count("afterAdsEnter"), 0) << "the ads get half a second first";
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(cap.Count("afterAdsEnter"), 1);
  ASSERT_TRUE(SplashScreenController::instance);
  EXPECT_FALSE(SplashScreenController::instance->splashScreenReady);
  // A little over one of the five seconds has passed, so an even fill would stand slightly above
  // 0.2. The wide bounds allow for uneven filling but still catch a bar that is stuck or already
  // full.
  EXPECT_GT(SplashScreenController::instance->fill, 0.1f);
  EXPECT_LT(SplashScreenController::instance->fill, 0.4f);
  while (engine.time().time < 4.9) engine.Step(kDt);
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 0);
  // The loop above stopped at about 4.9 s, so this carries the clock to about 5.15 s, past the end
  // of the splash with room for the load.
  engine.RunFor(0.25, kDt);
  EXPECT_EQ(cap.Count("afterAdsFinish"), 1);
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 2);
  EXPECT_EQ(Application::targetFrameRate(), 120);
  EXPECT_TRUE(Analytics::instance) << "the analytics object survives the scene load";
  EXPECT_TRUE(AdsManager::instance);
  // Both services must have been started exactly once over the whole run, the scene change
  // included.
  EXPECT_EQ(CallsOf("ads", "start").size(), 1u);
  EXPECT_EQ(CallsOf("app_events", "activate_app").size(), 1u);
}

TEST_F(StartupTest, AFailedAppEventsStartStillLeavesTheSplash) {
  // The failure has to be set before the scene loads, because the services are started from
  // objects that the entry scene creates.
  services->Config().appEventsInitOk = false;
  UseEntryAndStage();
  LogCapture cap;
  ASSERT_TRUE(engine.LoadSceneNow(0));
  // Six seconds cover the five-second splash with one to spare, so a failure that held the splash
  // back would show as build index 0.
  engine.RunFor(6.0, kDt);
  EXPECT_EQ(cap.Count("failed to initialise"), 1);
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 2);
}

// The reporting calls are static and work with or without an Analytics object. Without one they
// leave only a log line; with one the same call fans out to the publisher, progression and app
// event services.
TEST_F(StartupTest, LevelReportsGoToEveryServiceOnlyWithALiveAnalyticsObject) {
  LogCapture cap;
  Analytics::LevelPassed(3);
  EXPECT_EQ(cap.Count("(Analytics - Not Initialized) LevelPassed: 3"), 1);
  EXPECT_TRUE(CallsOf("publisher", "level_completed").empty());

  GameObject::Create("Analytics")->AddComponent<Analytics>();
  Analytics::LevelFailed(7);
  EXPECT_EQ(cap.Count("(Analytics) LevelFailed: 7"), 1);
  auto failed = CallsOf("publisher", "level_failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].params["level"], 7);
  auto progression = CallsOf("progression", "progression");
  ASSERT_EQ(progression.size(), 1u);
  EXPECT_EQ(progression[0].params["name"], "7");
  auto app = NamedEvents("app_events", "log_app_event", "level_failed");
  ASSERT_EQ(app.size(), 1u);
  // The level is the number 7 for the publisher but the text "7" for app events and progression,
  // so the types in these comparisons matter.
  EXPECT_EQ(app[0].params["params"]["fb_level"], "7");
  EXPECT_EQ(app[0].params["params"]["fb_description"], "level failed");
  EXPECT_EQ(app[0].params["params"]["fb_success"], 0);

  Analytics::LevelStarted(2);
  auto started = NamedEvents("app_events", "log_app_event", "level_started");
  ASSERT_EQ(started.size(), 1u);
  // A started level has no outcome yet, so the key must be absent altogether and not merely 0,
  // which is what a failed level sends.
  EXPECT_FALSE(started[0].params["params"].contains("fb_success"));
}

TEST_F(StartupTest, ASecondAnalyticsObjectRemovesItself) {
  GameObject::Create("Analytics")->AddComponent<Analytics>();
  LogCapture cap;
  // A Ref turns false once its object is destroyed, so it can still be tested after the step in
  // which the duplicate goes. A raw pointer could not.
  Ref<GameObject> second(GameObject::Create("Analytics2"));
  second->AddComponent<Analytics>();
  engine.Step(kDt);
  EXPECT_FALSE(second);
  EXPECT_EQ(cap.Count("Duplicate Analytics object. Are you loading EntryScene twice?"), 1);
  // The single call belongs to the first object, so the duplicate left before starting the service
  // again.
  EXPECT_EQ(CallsOf("progression", "initialize").size(), 1u);
}

TEST_F(StartupTest, ImpressionsAreForwardedTwiceWithTheirSixParameters) {
  GameObject::Create("EventAnalytics")->AddComponent<EventAnalyticsController>();
  auto* ads = GameObject::Create("Ads")->AddComponent<AdsManager>();
  ads->Initialize(nullptr);
  engine.Step(kDt);
  EventAnalyticsController::Instance->OnImpressionTrackedEvent({"net", "inst", "interstitial", 0.25});
  auto a = NamedEvents("event_analytics", "log_event", "ad_impression");
  auto b = NamedEvents("event_analytics", "log_event", "custom_ad_impression");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Comparing the whole parameter sets lets the checks below read just the first event and still
  // hold for both.
  EXPECT_EQ(a[0].params["params"], b[0].params["params"]);
  EXPECT_EQ(a[0].params["params"]["ad_source"], "net");
  EXPECT_EQ(a[0].params["params"]["value"], 0.25);
  EXPECT_EQ(a[0].params["params"]["currency"], "USD");
}

// All three requests share one list of answers, so its size after each request shows both a
// missing answer and a repeated one.
TEST_F(StartupTest, RewardedRequestsAnswerExactlyOnce) {
  auto* ads = GameObject::Create("Ads")->AddComponent<AdsManager>();
  std::vector<RewardedResult> answers;
  auto record = [&](RewardedResult r) { answers.push_back(r); };
  AdsManager::ShowRewarded(record);  // before the service is ready
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], RewardedResult::Failed);
  EXPECT_TRUE(CallsOf("ads", "show_rewarded").empty());

  ads->Initialize(nullptr);
  engine.Run(2, kDt);
  ASSERT_TRUE(ads->initialized);
  services->Config().rewardedResult = RewardedResult::Skipped;
  AdsManager::ShowRewarded(record);
  engine.Run(4, kDt);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], RewardedResult::Skipped);
  EXPECT_FALSE(ads->adOnScreen);
  // Game time must run at full speed again once the ad has closed.
  EXPECT_EQ(Time::timeScale(), 1.0f);

  ads->BlockAds(true);
  AdsManager::ShowRewarded(record);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2], RewardedResult::Finished) << "blocked ads grant the reward at once";
}

// Two waits are checked: 150 s before the first interstitial and 180 s between one and the next.
TEST_F(StartupTest, InterstitialsArePacedByGameTime) {
  auto* ads = GameObject::Create("Ads")->AddComponent<AdsManager>();
  ads->Initialize(nullptr);
  engine.Run(2, kDt);
  AdsManager::ShowInterstitial();
  EXPECT_TRUE(CallsOf("ads", "show_interstitial").empty()) << "150 s must pass first on a fresh install";
  // Quarter-second steps keep this short: 150 s take 600 frames.
  engine.RunFor(150.0, 0.25);
  AdsManager::ShowInterstitial();
  EXPECT_EQ(CallsOf("ads", "show_interstitial").size(), 1u);
  EXPECT_EQ(Prefs::GetInt("ci_firstInterstitialWatched", 0), 1);
  engine.Run(4, kDt);  // the ad opens and closes
  engine.RunFor(170.0, 0.25);
  AdsManager::ShowInterstitial();
  EXPECT_EQ(CallsOf("ads", "show_interstitial").size(), 1u) << "180 s after the first";
  // 170 s and 10.5 s add up to 180.5 s, just past the limit. This also shows that the refused
  // request did not restart the wait.
  engine.RunFor(10.5, 0.25);
  AdsManager::ShowInterstitial();
  EXPECT_EQ(CallsOf("ads", "show_interstitial").size(), 2u);
}
