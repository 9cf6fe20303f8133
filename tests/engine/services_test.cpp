/*
 * Drives the process-wide Services locator with local, null and hand-supplied services, and checks
 * what they record and what they answer. A test installs services on the fixture's hand-moved
 * clock, makes calls, then steps frames: callbacks and ad events arrive from a later
 * Services::Pump, so checks before and after a pump prove different things. Recorded calls are
 * compared between memory and the JSON line file, and settings pass through the real loader from a
 * folder made for the test. Because Services is shared state, the fixture resets it before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A power of two, so sums and small multiples of it are exact in a double and times can be
// compared with EXPECT_EQ: four steps are exactly 0.0625.
constexpr double kStep = 1.0 / 64.0;

// Holds the scratch folder and the clock. The suites below are aliases of this one class, which
// gives them separate names in the test report with the same setup.
class ServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      // Parameterised tests carry a slash in their names, which would otherwise split the folder
      // name into nested paths.
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / ("broadside_services_" + std::to_string(::getpid()) + "_" + name);
    // A process id can come round again, so leftovers of an earlier run under the same name are
    // cleared first; old log lines would upset the line counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Services::Reset();
  }
  // Resetting comes first: the installed services hold a clock that points into this fixture and
  // may write to a log inside dir_, so they must be out of use before either goes.
  void TearDown() override {
    Services::Reset();
    fs::remove_all(dir_);
  }

  // Captures the fixture, not the present time, so a later Step is seen by services that are
  // already installed. The function must not be called once the fixture is gone.
  std::function<double()> Clock() {
    return [this] { return now_; };
  }
  void Step() { now_ += kStep; }

  // Replaces a file of the same name. The temporary stream closes at the end of its statement, so
  // the text is complete on disk when the path is returned.
  fs::path WriteFile(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << text;
    return path;
  }
  static std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Sends the settings through a file and the loader, as opposed to filling the struct directly,
  // so a test using it also covers the JSON key names. The log always goes to services.jsonl in
  // dir_. The returned reference belongs to this installation and should be fetched again after
  // the next one.
  LocalServices& InstallFromFile(const std::string& configJson) {
    return Services::InstallLocal(LoadLocalServicesConfig(WriteFile("services_config.json", configJson)),
                                  Clock(), dir_ / "services.jsonl");
  }
  // Time moves before each pump, so work done in frame n sees the clock at n steps after the
  // starting point. Nothing queued by a service is delivered unless this or Pump itself runs.
  void PumpFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      Step();
      Services::Pump();
    }
  }

  fs::path dir_;
  double now_ = 0.0;
};

// --- The record: one JSON line per call ----------------------------------------------------------------

struct CallCase {
  const char* label;
  // Makes exactly one service call, because the loop expects the record to grow by one per case.
  std::function<void()> call;
  const char* service;
  const char* event;
  // Ordered JSON: the keys must be listed in the order the recorder writes them, since the
  // comparison is made on the dumped text.
  Json params;
};

using ServicesRecord = ServicesFixture;

TEST_F(ServicesRecord, EachCallWritesOneLineWithItsParams) {
  // Covers the three parameter kinds. The integer 5 must be written as 5 and the double 2.0 as
  // 2.0, and "a" coming last shows that keys are not sorted. The lambdas below hold this by
  // reference, so it must outlive the loop.
  const Params mixed = {
      {"score", std::int64_t{5}}, {"ratio", 2.0}, {"mode", std::string("hard")}, {"a", 0.25}};
  // Some expected values are less plain than they look. RemoteFloat gets 0.1f, which widened
  // directly to a double would print as 0.10000000149011612, so the recorder has to write the
  // short decimal 0.1. Start records the length of its key, 6 for "abcdef". The readiness
  // questions answer false although initialisation has been asked for, because this test never
  // pumps. Null callbacks are accepted wherever a call takes one.
  const std::vector<CallCase> cases = {
      {"event", [&] { Services::Publisher().Event("bonus", 3, &mixed); }, "publisher", "event",
       Json{{"name", "bonus"},
            {"level", 3},
            {"params", {{"score", 5}, {"ratio", 2.0}, {"mode", "hard"}, {"a", 0.25}}}}},
      {"event without params", [] { Services::Publisher().Event("tick", 1); }, "publisher", "event",
       Json{{"name", "tick"}, {"level", 1}}},
      {"level started", [] { Services::Publisher().LevelStarted(7); }, "publisher", "level_started",
       Json{{"level", 7}}},
      {"level completed", [] { Services::Publisher().LevelCompleted(8); }, "publisher", "level_completed",
       Json{{"level", 8}}},
      {"level failed", [] { Services::Publisher().LevelFailed(9); }, "publisher", "level_failed",
       Json{{"level", 9}}},
      {"remote float", [] { Services::Publisher().RemoteFloat("gap", 0.1f); }, "publisher", "remote_float",
       Json{{"key", "gap"}, {"default", 0.1}, {"answer", 0.1}}},
      {"progression init", [] { Services::Progression().Initialize(); }, "progression", "initialize",
       Json::object()},
      {"progression start", [] { Services::Progression().Progression(ProgressionStatus::Start, "world_1"); },
       "progression", "progression", Json{{"status", "start"}, {"name", "world_1"}}},
      {"progression complete", [] { Services::Progression().Progression(ProgressionStatus::Complete, "w"); },
       "progression", "progression", Json{{"status", "complete"}, {"name", "w"}}},
      {"progression fail", [] { Services::Progression().Progression(ProgressionStatus::Fail, "w"); },
       "progression", "progression", Json{{"status", "fail"}, {"name", "w"}}},
      {"design", [] { Services::Progression().Design("tries", 4.5); }, "progression", "design",
       Json{{"name", "tries"}, {"value", 4.5}}},
      {"app events initialized?", [] { Services::AppEvents().IsInitialized(); }, "app_events",
       "is_initialized", Json{{"answer", false}}},
      {"app events init", [] { Services::AppEvents().Initialize(nullptr); }, "app_events", "initialize",
       Json::object()},
      {"tracking", [] { Services::AppEvents().SetAdvertiserTracking(true); }, "app_events",
       "set_advertiser_tracking", Json{{"enabled", true}}},
      {"activate", [] { Services::AppEvents().ActivateApp(); }, "app_events", "activate_app", Json::object()},
      {"app event", [&] { Services::AppEvents().LogAppEvent("purchase", mixed); }, "app_events",
       "log_app_event",
       Json{{"name", "purchase"}, {"params", {{"score", 5}, {"ratio", 2.0}, {"mode", "hard"}, {"a", 0.25}}}}},
      {"dependencies", [] { Services::Events().CheckDependencies(nullptr); }, "event_analytics",
       "check_dependencies", Json::object()},
      {"collection", [] { Services::Events().SetCollectionEnabled(false); }, "event_analytics",
       "set_collection_enabled", Json{{"enabled", false}}},
      {"log event", [] { Services::Events().LogEvent("empty", {}); }, "event_analytics", "log_event",
       Json{{"name", "empty"}, {"params", Json::object()}}},
      {"attribution", [] { Services::Attribution().TrackEvent("tok42"); }, "attribution", "track_event",
       Json{{"token", "tok42"}}},
      {"start", [] { Services::Ads().Start("abcdef", nullptr); }, "ads", "start",
       Json{{"app_key_length", 6}}},
      {"interstitial ready?", [] { Services::Ads().IsInterstitialReady(); }, "ads", "is_interstitial_ready",
       Json{{"answer", false}}},
      {"show interstitial", [] { Services::Ads().ShowInterstitial(); }, "ads", "show_interstitial",
       Json::object()},
      {"rewarded available?", [] { Services::Ads().IsRewardedAvailable(); }, "ads", "is_rewarded_available",
       Json{{"answer", false}}},
      {"show rewarded", [] { Services::Ads().ShowRewarded(); }, "ads", "show_rewarded", Json::object()},
      {"load banner", [] { Services::Ads().LoadBanner(); }, "ads", "load_banner", Json::object()},
      {"show banner", [] { Services::Ads().ShowBanner(); }, "ads", "show_banner", Json::object()},
      {"hide banner", [] { Services::Ads().HideBanner(); }, "ads", "hide_banner", Json::object()},
  };

  const fs::path logPath = dir_ / "services.jsonl";
  // One installation serves the whole table, so a call that recorded twice or not at all shows up
  // in the very case that caused it.
  LocalServices& local = Services::InstallLocal(LocalServicesConfig{}, Clock(), logPath);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CallCase& c = cases[i];
    SCOPED_TRACE(c.label);
    Step();
    c.call();

    ASSERT_EQ(local.Calls().size(), i + 1);
    const ServiceCall& call = local.Calls().back();
    EXPECT_EQ(call.service, c.service);
    EXPECT_EQ(call.event, c.event);
    // Dumps differ when the order or the kind of a number differs (5 vs 5.0).
    EXPECT_EQ(call.params.dump(), c.params.dump());
    EXPECT_EQ(call.time, now_);

    // The file is read again while the services are still installed, so each line must reach the
    // disk as the call is made and not wait in a buffer until shutdown.
    const auto lines = Lines(logPath);
    ASSERT_EQ(lines.size(), i + 1);
    const Json line = Json::parse(lines.back());
    // Fixes the order of the four outer keys as well: service, event, params, time.
    EXPECT_EQ(
        line.dump(),
        (Json{{"service", c.service}, {"event", c.event}, {"params", c.params}, {"time", now_}}).dump());
  }
}

TEST_F(ServicesRecord, AppendsToAnExistingLogAndMatchesMemory) {
  // The old line ends with a newline, so the first new record starts on a line of its own.
  const fs::path logPath = WriteFile("services.jsonl", "{\"from\":\"earlier run\"}\n");
  LocalServices& local = Services::InstallLocal(LocalServicesConfig{}, Clock(), logPath);
  EXPECT_TRUE(local.Recorder().WritesFile());
  for (int level = 1; level <= 5; ++level) {
    Step();
    Services::Publisher().LevelStarted(level);
  }

  const auto lines = Lines(logPath);
  // One line from the earlier run plus five new ones; the log must be opened for appending, not
  // truncated.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "{\"from\":\"earlier run\"}");
  ASSERT_EQ(local.Calls().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    // The file is one line ahead of memory because the earlier run's line was not loaded:
    // Calls()[0] matches lines[1].
    EXPECT_EQ(lines[i + 1], ServiceRecorder::ToLine(local.Calls()[i]));
    const Json parsed = Json::parse(lines[i + 1]);
    EXPECT_EQ(parsed["params"]["level"].get<int>(), static_cast<int>(i) + 1);
    // The clock steps before each call, so level 3 carries 3/64, or 0.046875, and that value must
    // survive being printed and parsed.
    EXPECT_EQ(parsed["time"].get<double>(), kStep * static_cast<double>(i + 1));
  }
}

// A season of play makes tens of thousands of calls: the file keeps them all, memory only the newest.
TEST_F(ServicesRecord, ALongSessionKeepsTheNewestCallsInMemoryAndEveryCallInTheLog) {
  const fs::path logPath = dir_ / "services.jsonl";
  LocalServices& local = Services::InstallLocal(LocalServicesConfig{}, Clock(), logPath);
  // Enough calls to pass the memory bound several times, with 7 more so that the run does not end
  // exactly on a multiple of it.
  constexpr int kCalls = 3 * static_cast<int>(ServiceRecorder::kKeptCalls) + 7;
  for (int level = 1; level <= kCalls; ++level) {
    Step();
    Services::Publisher().LevelStarted(level);
    // Checked after each call, so memory may not exceed the bound even for a moment between two
    // trims.
    ASSERT_LE(local.Calls().size(), ServiceRecorder::kKeptCalls);
  }
  // The lower bound leaves the recorder free to drop old calls in blocks, as long as at least half
  // the limit is still held at the end.
  EXPECT_GE(local.Calls().size(), ServiceRecorder::kKeptCalls / 2);
  EXPECT_EQ(local.Calls().back().params["level"].get<int>(), kCalls);
  // What memory holds is the log's tail, in order, with nothing missing in between.
  const auto lines = Lines(logPath);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCalls));
  // Aligns memory with the end of the file. With 100 lines and 40 calls kept, Calls()[0] would
  // have to equal lines[60].
  const std::size_t kept = local.Calls().size();
  for (std::size_t i = 0; i < kept; ++i)
    ASSERT_EQ(ServiceRecorder::ToLine(local.Calls()[i]), lines[lines.size() - kept + i]) << i;
}

TEST_F(ServicesRecord, UnwritableLogKeepsRecordingInMemoryWithOneWarning) {
  // The parent folder is left uncreated, so the log cannot be opened; the last check also shows
  // that the recorder does not create it.
  const fs::path logPath = dir_ / "no_such_folder" / "services.jsonl";
  // Capturing starts before the installation, so the warning is caught whether it comes from
  // opening the log or from the first write.
  LogCapture capture;
  LocalServices& local = Services::InstallLocal(LocalServicesConfig{}, Clock(), logPath);
  for (int i = 0; i < 4; ++i) {
    Step();
    Services::Attribution().TrackEvent("t" + std::to_string(i));
  }

  EXPECT_FALSE(local.Recorder().WritesFile());
  ASSERT_EQ(local.Calls().size(), 4u);
  EXPECT_EQ(local.Calls()[3].params["token"], "t3");
  EXPECT_EQ(local.Calls()[3].time, 4 * kStep);
  // Four calls, one warning: a log that cannot be written must not complain again on each call.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.levels[0], LogLevel::Warning);
  EXPECT_EQ(capture.Count("services.jsonl"), 1);
  EXPECT_FALSE(fs::exists(logPath));
}

TEST_F(ServicesRecord, MemoryOnlyWithoutPathAndSilent) {
  LogCapture capture;
  // Leaving out the path asks for no file, which is a normal choice and so gives no warning,
  // unlike a path that fails to open.
  LocalServices& local = Services::InstallLocal(LocalServicesConfig{}, Clock());
  Services::Progression().Design("x", 1.0);
  EXPECT_FALSE(local.Recorder().WritesFile());
  EXPECT_EQ(local.Calls().size(), 1u);
  EXPECT_TRUE(capture.Lines().empty());
}

// --- Ads ---------------------------------------------------------------------------------------------

using ServicesAds = ServicesFixture;

TEST_F(ServicesAds, AppKeyIsNeverWrittenInClear) {
  const std::string key = "k3yS3cretValue0042";
  LogCapture capture;
  LocalServices& local = InstallFromFile("{}");
  Services::Ads().Start(key, nullptr);
  // Pumping lets the initialisation answer run too, so anything it logs or records is covered by
  // the searches below.
  PumpFrames(2);

  const std::string file = Contents(dir_ / "services.jsonl");
  // An empty file would pass the search for the key without proving anything.
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.find(key), std::string::npos);
  for (const ServiceCall& call : local.Calls())
    EXPECT_EQ(ServiceRecorder::ToLine(call).find(key), std::string::npos);
  for (const std::string& line : capture.Lines()) EXPECT_EQ(line.find(key), std::string::npos);
  // Start is the first call recorded, and the length of the key is what stands in for its text.
  EXPECT_EQ(local.Calls().front().params["app_key_length"].get<std::size_t>(), key.size());
}

TEST_F(ServicesAds, ConfigFileChoosesRewardedResultDeliveredOnLaterPumps) {
  struct Case {
    const char* configValue;
    RewardedResult expected;
  };
  // Each round installs fresh services, so initialisation, listeners and the recorded calls start
  // over for each configured result.
  for (const Case& c : {Case{"finished", RewardedResult::Finished}, Case{"skipped", RewardedResult::Skipped},
                        Case{"failed", RewardedResult::Failed}}) {
    SCOPED_TRACE(c.configValue);
    LocalServices& local = InstallFromFile(std::string("{\"ads\": {\"rewarded_result\": \"") + c.configValue +
                                           "\", \"impression_revenue\": 0.5}}");
    int initCalls = 0;
    Services::Ads().Start("key", [&] { ++initCalls; });
    // Start has only queued its answer here; the ad service becomes usable in the next pump, along
    // with the callback.
    EXPECT_FALSE(local.Ads().Initialized());
    PumpFrames(1);
    EXPECT_EQ(initCalls, 1);
    ASSERT_TRUE(Services::Ads().IsRewardedAvailable());

    std::vector<std::string> log;
    // A reference to the listener slots of the services installed in this round, so it must not be
    // carried over to the next.
    AdListeners& l = Services::Ads().Listeners();
    l.rewardedResult = [&](RewardedResult r) {
      log.push_back("result:" + std::to_string(static_cast<int>(r)));
    };
    l.rewardedOpened = [&] { log.push_back("opened"); };
    l.rewardedClosed = [&] { log.push_back("closed"); };
    l.impression = [&](const ImpressionData& d) {
      log.push_back("impression:" + d.adUnit + ":" + std::to_string(d.revenue));
    };

    // Showing takes two pumps: the first opens the ad and the second finishes it. From the request
    // until the close, no further rewarded ad is offered.
    Services::Ads().ShowRewarded();
    EXPECT_TRUE(log.empty()) << "nothing is answered inside the call";
    EXPECT_FALSE(Services::Ads().IsRewardedAvailable()) << "one ad at a time";

    PumpFrames(1);
    // The impression follows the opening in the same pump. std::to_string prints six decimals, so
    // the expected entry is "impression:rewarded_video:0.500000".
    ASSERT_EQ(log, (std::vector<std::string>{"opened", "impression:rewarded_video:" + std::to_string(0.5)}));
    EXPECT_EQ(local.Ads().ShowingAd(), AdKind::Rewarded);

    PumpFrames(1);
    ASSERT_EQ(log.size(), 4u);
    // The result has to arrive before the close, so a listener that acts on closing already knows
    // whether the reward was earned.
    EXPECT_EQ(log[2], "result:" + std::to_string(static_cast<int>(c.expected)));
    EXPECT_EQ(log[3], "closed");
    EXPECT_EQ(local.Ads().ShowingAd(), std::nullopt);

    // Idle frames must repeat nothing, and the ad is available again once the first one has
    // closed.
    PumpFrames(3);
    EXPECT_EQ(log.size(), 4u) << "the result comes once";
    EXPECT_TRUE(Services::Ads().IsRewardedAvailable());
  }
}

TEST_F(ServicesAds, ManualInitWaitsForCompleteInit) {
  LocalServices& local = InstallFromFile("{\"ads\": {\"init\": \"manual\"}}");
  int initCalls = 0;
  int initEvents = 0;
  // There are two ways to hear of initialisation, this slot and the callback given to Start; both
  // are expected to fire once.
  Services::Ads().Listeners().initialized = [&] { ++initEvents; };
  Services::Ads().Start("key", [&] { ++initCalls; });
  PumpFrames(10);
  EXPECT_EQ(initCalls, 0);
  EXPECT_FALSE(Services::Ads().IsInterstitialReady());

  // Completing by hand merely queues the answer, so here too the callback waits for a pump.
  local.Ads().CompleteInit();
  EXPECT_EQ(initCalls, 0);
  PumpFrames(1);
  EXPECT_EQ(initCalls, 1);
  EXPECT_EQ(initEvents, 1);
  EXPECT_TRUE(Services::Ads().IsInterstitialReady());

  // Once initialised, a second CompleteInit and a second Start change nothing: the new callback is
  // not called either, and both counts stay at 1.
  local.Ads().CompleteInit();
  Services::Ads().Start("key", [&] { ++initCalls; });
  PumpFrames(3);
  EXPECT_EQ(initCalls, 1);
  EXPECT_EQ(initEvents, 1);
}

TEST_F(ServicesAds, WindowedAdStaysUpUntilCloseAd) {
  // With this setting a pump opens the ad but does not finish it, so it stays up for as many
  // frames as it takes until CloseAd.
  LocalServices& local = InstallFromFile("{\"ads\": {\"close_on_pump\": false}}");
  std::vector<std::string> log;
  AdListeners& l = Services::Ads().Listeners();
  l.interstitialOpened = [&] { log.push_back("opened"); };
  l.interstitialClosed = [&] { log.push_back("closed"); };
  Services::Ads().Start("key", nullptr);
  PumpFrames(1);

  Services::Ads().ShowInterstitial();
  PumpFrames(1);
  EXPECT_EQ(log, std::vector<std::string>{"opened"});
  PumpFrames(20);
  EXPECT_EQ(log, std::vector<std::string>{"opened"});
  EXPECT_EQ(local.Ads().ShowingAd(), AdKind::Interstitial);
  EXPECT_FALSE(Services::Ads().IsInterstitialReady());

  // CloseAd is a request like the others: the closed event and the return to readiness come with
  // the next pump.
  local.Ads().CloseAd();
  EXPECT_EQ(log.size(), 1u);
  PumpFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"opened", "closed"}));
  EXPECT_EQ(local.Ads().ShowingAd(), std::nullopt);
  EXPECT_TRUE(Services::Ads().IsInterstitialReady());

  local.Ads().CloseAd();
  PumpFrames(2);
  EXPECT_EQ(log.size(), 2u) << "closing with no ad up does nothing";
}

TEST_F(ServicesAds, UnavailableAdsShowNothingAndRewardedFails) {
  InstallFromFile("{\"ads\": {\"interstitial_ready\": false, \"rewarded_available\": false}}");
  std::vector<std::string> log;
  AdListeners& l = Services::Ads().Listeners();
  // The two opened slots are filled to prove that they stay silent; a missing event could
  // otherwise go unnoticed.
  l.interstitialOpened = [&] { log.push_back("interstitial_opened"); };
  l.rewardedOpened = [&] { log.push_back("rewarded_opened"); };
  l.rewardedResult = [&](RewardedResult r) {
    log.push_back("result:" + std::to_string(static_cast<int>(r)));
  };
  // Initialisation normally reports the interstitial and rewarded ads as loaded; with both
  // switched off this must not be called.
  l.adLoaded = [&](AdKind k) { log.push_back("loaded:" + std::to_string(static_cast<int>(k))); };
  Services::Ads().Start("key", nullptr);
  PumpFrames(1);
  EXPECT_TRUE(log.empty()) << "nothing configured as loaded";
  EXPECT_FALSE(Services::Ads().IsInterstitialReady());
  EXPECT_FALSE(Services::Ads().IsRewardedAvailable());

  // The two requests differ when nothing is available. An interstitial is dropped without a word,
  // while a rewarded request still owes its caller an answer, so one failed result comes on a pump
  // with no opening before it.
  Services::Ads().ShowInterstitial();
  Services::Ads().ShowRewarded();
  EXPECT_TRUE(log.empty());
  PumpFrames(3);
  EXPECT_EQ(log, std::vector<std::string>{"result:0"});
}

TEST_F(ServicesAds, BannerLoadsAfterInitAndReportsImpression) {
  // Built in code, so a failure here does not depend on the settings loader.
  LocalServicesConfig config;
  config.impressionRevenue = 0.25;
  LocalServices& local = Services::InstallLocal(config, Clock());
  std::vector<std::string> log;
  AdListeners& l = Services::Ads().Listeners();
  l.adLoaded = [&](AdKind k) {
    if (k == AdKind::Banner) log.push_back("banner_loaded");
  };
  l.impression = [&](const ImpressionData& d) { log.push_back(d.adUnit + "@" + std::to_string(d.revenue)); };

  // Asked for too early: the request is dropped, not kept until initialisation, so the two pumps
  // below bring no banner.
  Services::Ads().LoadBanner();
  Services::Ads().Start("key", nullptr);
  PumpFrames(2);
  EXPECT_TRUE(log.empty()) << "a banner asked for before initialisation is not loaded";

  Services::Ads().LoadBanner();
  // The load above has not been answered yet, so there is no banner to show. This request is not
  // remembered either, and the banner is still hidden after the pump that loads it.
  Services::Ads().ShowBanner();
  PumpFrames(1);
  EXPECT_EQ(log, std::vector<std::string>{"banner_loaded"});
  EXPECT_FALSE(local.Ads().BannerVisible());

  Services::Ads().ShowBanner();
  EXPECT_TRUE(local.Ads().BannerVisible());
  PumpFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"banner_loaded", "banner@" + std::to_string(0.25)}));
  Services::Ads().HideBanner();
  EXPECT_FALSE(local.Ads().BannerVisible());
}

// A listener may overwrite the std::function it is running from. The service must therefore keep
// the running callable alive by other means than the slot, or the slot's old target would be
// destroyed in the middle of its own call.
TEST_F(ServicesAds, ListenerMayClearOrReplaceItsOwnSlot) {
  Services::InstallLocal(LocalServicesConfig{}, Clock());
  std::vector<AdKind> loaded;
  Services::Ads().Listeners().adLoaded = [&](AdKind kind) {
    loaded.push_back(kind);
    Services::Ads().Listeners().adLoaded = nullptr;
  };
  Services::Ads().Start("key", nullptr);
  PumpFrames(1);
  // Start loads the interstitial first and the rewarded ad second, within one pump. Emptying the
  // slot in the first call must already count for the second, so slots are read anew for each
  // event.
  EXPECT_EQ(loaded, std::vector<AdKind>{AdKind::Interstitial}) << "the rewarded load finds the slot empty";

  Services::Ads().Listeners().adLoaded = [&](AdKind kind) {
    // The slot is replaced before the outer lambda uses its capture on the next line; that order
    // is what would expose a callable destroyed too early.
    Services::Ads().Listeners().adLoaded = [&](AdKind later) { loaded.push_back(later); };
    loaded.push_back(kind);
  };
  Services::Ads().LoadBanner();
  PumpFrames(1);
  Services::Ads().LoadBanner();
  PumpFrames(1);
  // The first banner is recorded by the outer listener and the second by its replacement, each of
  // them once.
  EXPECT_EQ(loaded, (std::vector<AdKind>{AdKind::Interstitial, AdKind::Banner, AdKind::Banner}));
}

// --- Analytics answers ---------------------------------------------------------------------------------

using ServicesAnalytics = ServicesFixture;

TEST_F(ServicesAnalytics, InitAndDependencyAnswersFollowConfigOnPump) {
  struct Case {
    bool initOk;
    std::string status;
  };
  for (const Case& c : {Case{true, "available"}, Case{false, "missing_dependency"}}) {
    SCOPED_TRACE(c.status);
    LocalServicesConfig config;
    config.appEventsInitOk = c.initOk;
    config.eventDependencyStatus = c.status;
    Services::InstallLocal(config, Clock());

    int initAnswers = 0;
    // Starts as the opposite of the expected answer, so a callback that never ran or never passed
    // its value on cannot pass by chance.
    bool ok = !c.initOk;
    std::vector<std::string> statuses;
    Services::AppEvents().Initialize([&](bool answer) {
      ++initAnswers;
      ok = answer;
    });
    Services::Events().CheckDependencies([&](std::string status) { statuses.push_back(std::move(status)); });
    EXPECT_EQ(initAnswers, 0);
    EXPECT_TRUE(statuses.empty());
    // Asking for initialisation is not enough: the state changes with the pump that delivers the
    // answer.
    EXPECT_FALSE(Services::AppEvents().IsInitialized());

    PumpFrames(1);
    EXPECT_EQ(initAnswers, 1);
    EXPECT_EQ(ok, c.initOk);
    // A configured failure is still answered, but it leaves the service uninitialised.
    EXPECT_EQ(Services::AppEvents().IsInitialized(), c.initOk);
    EXPECT_EQ(statuses, std::vector<std::string>{c.status});
    PumpFrames(2);
    EXPECT_EQ(initAnswers, 1);
  }
}

TEST_F(ServicesAnalytics, RemoteFloatAnswersConfiguredValueOrDefault) {
  // "count" is a JSON integer, to show that whole numbers are accepted as remote floats. Both
  // values are exact as floats, so they can be compared directly.
  InstallFromFile("{\"remote_config\": {\"spawn_gap\": 1.25, \"count\": 3}}");
  EXPECT_EQ(Services::Publisher().RemoteFloat("spawn_gap", 9.0f), 1.25f);
  EXPECT_EQ(Services::Publisher().RemoteFloat("count", 9.0f), 3.0f);
  // A key without a configured value gives back the caller's own default.
  EXPECT_EQ(Services::Publisher().RemoteFloat("unknown", 9.0f), 9.0f);
}

// --- Settings file -------------------------------------------------------------------------------------

using ServicesConfig = ServicesFixture;

TEST_F(ServicesConfig, ReadsEverySetting) {
  // The ad switches are set against their defaults, which the other tests rely on being ready,
  // available and closed by the pump, so a switch the loader skipped would show up here.
  const fs::path path = WriteFile("cfg.json", R"({
    "ads": {"interstitial_ready": false, "rewarded_available": false, "rewarded_result": "skipped",
            "init": "manual", "close_on_pump": false, "impression_revenue": 0.75},
    "app_events": {"init_ok": false},
    "event_analytics": {"dependency_status": "outdated"},
    "remote_config": {"speed": 2.5, "lives": 3}
  })");
  LogCapture capture;
  const LocalServicesConfig c = LoadLocalServicesConfig(path);
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_FALSE(c.interstitialReady);
  EXPECT_FALSE(c.rewardedAvailable);
  EXPECT_EQ(c.rewardedResult, RewardedResult::Skipped);
  EXPECT_EQ(c.adInit, AdInitMode::Manual);
  EXPECT_FALSE(c.closeAdsOnPump);
  EXPECT_EQ(c.impressionRevenue, 0.75);
  EXPECT_FALSE(c.appEventsInitOk);
  EXPECT_EQ(c.eventDependencyStatus, "outdated");
  // "lives" is written as an integer and must arrive as 3.0f. The std::less<> comparator is part
  // of the map's type, so it has to be repeated for the comparison to compile.
  EXPECT_EQ(c.remoteFloats, (std::map<std::string, float, std::less<>>{{"speed", 2.5f}, {"lives", 3.0f}}));
}

TEST_F(ServicesConfig, MissingFileGivesDefaultsSilently) {
  LogCapture capture;
  // Running without a settings file is an ordinary case and stays silent; a file that exists but
  // cannot be used is the one that warns.
  EXPECT_EQ(LoadLocalServicesConfig(dir_ / "absent.json"), LocalServicesConfig{});
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(ServicesConfig, MalformedFileGivesDefaultsAndOneWarning) {
  // Besides broken JSON, the table holds sections and values of the wrong type, a misspelt key and
  // a setting outside its section. Types are strict, so 1 does not count as true. In the fifth
  // entry a sound "skipped" comes before a bad "init": the good half must be discarded too.
  const char* cases[] = {
      "{ \"ads\": ",
      "",
      "[1, 2]",
      "{\"ads\": 3}",
      "{\"ads\": {\"rewarded_result\": \"skipped\", \"init\": \"sometimes\"}}",
      "{\"ads\": {\"rewarded_result\": 2}}",
      "{\"ads\": {\"interstitial_ready\": \"yes\"}}",
      "{\"ads\": {\"intersitial_ready\": false}}",
      "{\"app_events\": {\"init_ok\": 1}}",
      "{\"event_analytics\": {\"dependency_status\": false}}",
      "{\"remote_config\": {\"speed\": \"fast\"}}",
      "{\"rewarded_result\": \"failed\"}",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const fs::path path = WriteFile("bad_settings.json", text);
    // A new capture for each round, so one warning means one for this text.
    LogCapture capture;
    // The whole struct is compared, which proves that a refused file leaves no single setting
    // behind.
    EXPECT_EQ(LoadLocalServicesConfig(path), LocalServicesConfig{});
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.levels[0], LogLevel::Warning);
    EXPECT_EQ(capture.Count("bad_settings.json"), 1);
  }
}

// --- Locator and null services -------------------------------------------------------------------------

using ServicesLocator = ServicesFixture;

// SetUp has reset the locator and nothing is installed, so these calls reach the null services:
// questions get a fixed answer or the caller's default, and the rest does nothing and logs
// nothing.
TEST_F(ServicesLocator, NullServicesAnswerSafeDefaults) {
  LogCapture capture;
  Params params = {{"n", std::int64_t{1}}};
  Services::Publisher().Event("e", 1, &params);
  Services::Publisher().LevelStarted(1);
  Services::Progression().Progression(ProgressionStatus::Start, "p");
  Services::AppEvents().LogAppEvent("a", params);
  Services::Events().LogEvent("b", params);
  Services::Attribution().TrackEvent("t");
  EXPECT_EQ(Services::Publisher().RemoteFloat("k", 4.5f), 4.5f);
  EXPECT_FALSE(Services::AppEvents().IsInitialized());
  EXPECT_FALSE(Services::Ads().IsInterstitialReady());
  EXPECT_FALSE(Services::Ads().IsRewardedAvailable());

  int adInit = 0;
  std::vector<std::string> answers;
  // The null ad service never reports itself initialised, so this callback stays uncalled even
  // after pumping.
  Services::Ads().Start("key", [&] { ++adInit; });
  Services::Ads().Listeners().rewardedResult = [&](RewardedResult r) {
    answers.push_back("result:" + std::to_string(static_cast<int>(r)));
  };
  // Callers waiting for a reward, an initialisation or a dependency check must not be left
  // hanging, so even the null services answer with a failure.
  Services::Ads().ShowRewarded();
  Services::Ads().ShowInterstitial();
  Services::AppEvents().Initialize([&](bool ok) { answers.push_back(ok ? "init ok" : "init failed"); });
  Services::Events().CheckDependencies(
      [&](std::string s) { answers.push_back(s == "available" ? "deps" : "no deps"); });
  // The null services keep the same promise as the local ones: no answer comes from inside the
  // call.
  EXPECT_TRUE(answers.empty());

  PumpFrames(3);
  EXPECT_EQ(adInit, 0);
  // Answers arrive in the order of the calls. The interstitial request adds none, just as with
  // local services that have no ad ready.
  EXPECT_EQ(answers, (std::vector<std::string>{"result:0", "init failed", "no deps"}));
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(ServicesLocator, ResetStopsRecordingAndDropsPendingAnswers) {
  const fs::path logPath = dir_ / "services.jsonl";
  Services::InstallLocal(LocalServicesConfig{}, Clock(), logPath);
  int answers = 0;
  // Leaves two traces, a line in the log and an answer waiting for a pump. The reset must keep the
  // first and drop the second.
  Services::AppEvents().Initialize([&](bool) { ++answers; });
  Services::Reset();

  Services::Publisher().LevelStarted(2);
  Services::AppEvents().ActivateApp();
  PumpFrames(2);
  EXPECT_EQ(answers, 0);
  // The one line is Initialize; both calls made after the reset went to null services and were not
  // recorded.
  EXPECT_EQ(Lines(logPath).size(), 1u);
  EXPECT_FALSE(Services::AppEvents().IsInitialized());
}

TEST_F(ServicesLocator, InstallServesGivenServicesAndNullForTheRest) {
  struct Tokens final : Attribution {
    // Keeps a reference to the test's vector. The Reset below takes this service out of use before
    // that vector is destroyed.
    explicit Tokens(std::vector<std::string>& out) : seen(out) {}
    void TrackEvent(std::string token) override { seen.push_back(std::move(token)); }
    std::vector<std::string>& seen;
  };
  std::vector<std::string> seen;
  int pumps = 0;
  ServiceSet set;
  // Only the attribution slot is filled; the locator has to put null services in the others, so
  // callers need no null checks.
  set.attribution = std::make_unique<Tokens>(seen);
  set.pump = [&] { ++pumps; };
  Services::Install(std::move(set));

  Services::Attribution().TrackEvent("install");
  EXPECT_EQ(seen, std::vector<std::string>{"install"});
  EXPECT_EQ(Services::Publisher().RemoteFloat("k", 1.5f), 1.5f);
  EXPECT_FALSE(Services::Ads().IsRewardedAvailable());
  PumpFrames(3);
  // The supplied pump function runs once per Services::Pump, which is how services installed this
  // way get their frame step.
  EXPECT_EQ(pumps, 3);

  Services::Reset();
  PumpFrames(1);
  // After the reset the old pump function must no longer be called, so the count stays at 3.
  EXPECT_EQ(pumps, 3);
}

}  // namespace
}  // namespace engine
