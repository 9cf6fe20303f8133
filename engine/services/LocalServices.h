// Local stand-ins for the outside services: every call is recorded (in memory, and as one JSON line in
// a log file) and answered as configured, so the game runs and is tested with no real service around.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/Services.h"

namespace engine {

// When the ad stand-in reports itself initialised: on the Pump() after Start, or only once
// LocalAdService::CompleteInit() has been called.
enum class AdInitMode { OnStart, Manual };

// How the stand-ins answer. Read live, so a test may change answers between calls.
struct LocalServicesConfig {
  bool interstitialReady = true;
  bool rewardedAvailable = true;
  RewardedResult rewardedResult = RewardedResult::Finished;
  AdInitMode adInit = AdInitMode::OnStart;
  // Headless runs close a shown ad on the next Pump(); a windowed app draws a placeholder and calls
  // LocalAdService::CloseAd() when the player taps it.
  bool closeAdsOnPump = true;
  double impressionRevenue = 0.0;
  bool appEventsInitOk = true;
  std::string eventDependencyStatus = "available";
  std::map<std::string, float, std::less<>> remoteFloats;

  bool operator==(const LocalServicesConfig&) const = default;
};

// Reads a JSON settings file:
//   {"ads": {"interstitial_ready": true, "rewarded_available": true,
//            "rewarded_result": "finished" | "skipped" | "failed", "init": "on_start" | "manual",
//            "close_on_pump": true, "impression_revenue": 0.0},
//    "app_events": {"init_ok": true}, "event_analytics": {"dependency_status": "available"},
//    "remote_config": {"<key>": <number>, ...}}
// Every part is optional. A missing file gives the defaults; a malformed one (bad JSON, unknown key,
// wrong type) gives the defaults and one warning naming the file.
LocalServicesConfig LoadLocalServicesConfig(const std::filesystem::path& path);

// One recorded call to a stand-in.
struct ServiceCall {
  std::string service;
  std::string event;
  nlohmann::ordered_json params;
  double time = 0.0;
};

// Appends every stand-in call as one JSON line to the log file, if any, and keeps the newest in memory.
class ServiceRecorder {
 public:
  // The memory record holds at most this many calls; once full, the older half goes, so a long session
  // holds from half of it to all of it and its memory stays flat (the log file keeps every call).
  static constexpr std::size_t kKeptCalls = 4096;

  // `clock` gives the game time in seconds; an empty `logPath` records in memory only.
  explicit ServiceRecorder(std::function<double()> clock, std::filesystem::path logPath = {});

  void Record(std::string_view service, std::string_view event,
              nlohmann::ordered_json params = nlohmann::ordered_json::object());
  const std::vector<ServiceCall>& Calls() const { return calls_; }
  bool WritesFile() const { return file_.is_open(); }
  // {"service":...,"event":...,"params":{...},"time":...}, no newline.
  static std::string ToLine(const ServiceCall& call);

 private:
  std::function<double()> clock_;
  std::filesystem::path path_;
  std::ofstream file_;
  std::vector<ServiceCall> calls_;
};

// Answers waiting for the next Pump(), in the order they were posted. Answers posted while delivering
// wait for the following Pump().
class AnswerQueue {
 public:
  void Post(std::function<void()> answer) { pending_.push_back(std::move(answer)); }
  void Deliver();
  bool Empty() const { return pending_.empty(); }
  void Clear() { pending_.clear(); }

 private:
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> delivering_;
  bool busy_ = false;
};

class LocalPublisherAnalytics final : public PublisherAnalytics {
 public:
  LocalPublisherAnalytics(ServiceRecorder& recorder, const LocalServicesConfig& config)
      : recorder_(recorder), config_(config) {}
  void Event(std::string_view name, int level, const Params* params = nullptr) override;
  void LevelStarted(int level) override;
  void LevelCompleted(int level) override;
  void LevelFailed(int level) override;
  float RemoteFloat(std::string_view key, float def) override;

 private:
  ServiceRecorder& recorder_;
  const LocalServicesConfig& config_;
};

class LocalProgressionAnalytics final : public ProgressionAnalytics {
 public:
  explicit LocalProgressionAnalytics(ServiceRecorder& recorder) : recorder_(recorder) {}
  void Initialize() override;
  void Progression(ProgressionStatus status, std::string name) override;
  void Design(std::string name, double value) override;

 private:
  ServiceRecorder& recorder_;
};

class LocalAppEventsAnalytics final : public AppEventsAnalytics {
 public:
  LocalAppEventsAnalytics(ServiceRecorder& recorder, AnswerQueue& answers, const LocalServicesConfig& config)
      : recorder_(recorder), answers_(answers), config_(config) {}
  bool IsInitialized() override;
  void Initialize(std::function<void(bool ok)> done) override;
  void SetAdvertiserTracking(bool enabled) override;
  void ActivateApp() override;
  void LogAppEvent(std::string_view name, const Params& params) override;

 private:
  ServiceRecorder& recorder_;
  AnswerQueue& answers_;
  const LocalServicesConfig& config_;
  bool initialized_ = false;
};

class LocalEventAnalytics final : public EventAnalytics {
 public:
  LocalEventAnalytics(ServiceRecorder& recorder, AnswerQueue& answers, const LocalServicesConfig& config)
      : recorder_(recorder), answers_(answers), config_(config) {}
  void CheckDependencies(std::function<void(std::string status)> done) override;
  void SetCollectionEnabled(bool enabled) override;
  void LogEvent(std::string_view name, const Params& params) override;

 private:
  ServiceRecorder& recorder_;
  AnswerQueue& answers_;
  const LocalServicesConfig& config_;
};

class LocalAttribution final : public Attribution {
 public:
  explicit LocalAttribution(ServiceRecorder& recorder) : recorder_(recorder) {}
  void TrackEvent(std::string token) override;

 private:
  ServiceRecorder& recorder_;
};

// Ad stand-in. Show* raises opened on the next Pump(); the ad then stays up until CloseAd() (or the
// following Pump() when closeAdsOnPump), which raises, for a rewarded ad, the configured result, then
// closed. Showing an unavailable rewarded ad answers Failed; an unready interstitial shows nothing.
class LocalAdService final : public AdService {
 public:
  LocalAdService(ServiceRecorder& recorder, AnswerQueue& answers, const LocalServicesConfig& config)
      : recorder_(recorder), answers_(answers), config_(config) {}
  void Start(std::string_view appKey, std::function<void()> initialized) override;
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  bool IsRewardedAvailable() override;
  void ShowRewarded() override;
  void LoadBanner() override;
  void ShowBanner() override;
  void HideBanner() override;
  AdListeners& Listeners() override { return listeners_; }

  // With AdInitMode::Manual: lets the service report initialised on the next Pump().
  void CompleteInit();
  // Closes the full-screen ad being shown, if any; the close is delivered on the next Pump().
  void CloseAd();
  // The full-screen ad on screen (the app draws its placeholder while this is set).
  std::optional<AdKind> ShowingAd() const;
  bool BannerVisible() const { return bannerVisible_; }
  bool Initialized() const { return initialized_; }

 private:
  enum class AdState { None, Opening, Open, Closing };
  void PostInit();
  void Show(AdKind kind);
  void RaiseOpened(AdKind kind);
  void RaiseClosed(AdKind kind);
  void RaiseImpression(AdKind kind);

  ServiceRecorder& recorder_;
  AnswerQueue& answers_;
  const LocalServicesConfig& config_;
  AdListeners listeners_;
  std::function<void()> onInitialized_;
  bool started_ = false;
  bool initPosted_ = false;
  bool initAllowed_ = false;
  bool initialized_ = false;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  AdState state_ = AdState::None;
  AdKind showing_ = AdKind::Interstitial;
};

// All stand-ins sharing one recorder and one answer queue.
class LocalServices {
 public:
  LocalServices(LocalServicesConfig config, std::function<double()> clock,
                std::filesystem::path logPath = {});
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  LocalPublisherAnalytics& Publisher() { return publisher_; }
  LocalProgressionAnalytics& Progression() { return progression_; }
  LocalAppEventsAnalytics& AppEvents() { return appEvents_; }
  LocalEventAnalytics& Events() { return events_; }
  LocalAttribution& Attribution() { return attribution_; }
  LocalAdService& Ads() { return ads_; }

  LocalServicesConfig& Config() { return config_; }
  const ServiceRecorder& Recorder() const { return recorder_; }
  const std::vector<ServiceCall>& Calls() const { return recorder_.Calls(); }
  // Delivers pending answers; once per frame.
  void Pump() { answers_.Deliver(); }

 private:
  LocalServicesConfig config_;
  ServiceRecorder recorder_;
  AnswerQueue answers_;
  LocalPublisherAnalytics publisher_;
  LocalProgressionAnalytics progression_;
  LocalAppEventsAnalytics appEvents_;
  LocalEventAnalytics events_;
  LocalAttribution attribution_;
  LocalAdService ads_;
};

}  // namespace engine
