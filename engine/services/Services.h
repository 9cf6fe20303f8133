// Outside services the game talks to (analytics, remote configuration, attribution, ads), reached
// through one locator that falls back to harmless null services when nothing is installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// One analytics parameter value; int stays an integer in every report.
using ParamValue = std::variant<std::int64_t, double, std::string>;
// Named parameters in the order the caller gave them; reports keep that order.
using Params = std::vector<std::pair<std::string, ParamValue>>;

// Publisher analytics: level funnel, custom events and remote configuration numbers.
class PublisherAnalytics {
 public:
  virtual ~PublisherAnalytics() = default;
  virtual void Event(std::string_view name, int level, const Params* params = nullptr) = 0;
  virtual void LevelStarted(int level) = 0;
  virtual void LevelCompleted(int level) = 0;
  virtual void LevelFailed(int level) = 0;
  // Remote configuration: the published value for `key`, or `def` when none is known.
  virtual float RemoteFloat(std::string_view key, float def) = 0;
};

enum class ProgressionStatus { Start, Complete, Fail };

// Progression analytics: named progression steps and numeric design events.
class ProgressionAnalytics {
 public:
  virtual ~ProgressionAnalytics() = default;
  virtual void Initialize() = 0;
  virtual void Progression(ProgressionStatus status, std::string name) = 0;
  virtual void Design(std::string name, double value) = 0;
};

// App-events analytics: app activation, advertiser tracking consent and app events.
class AppEventsAnalytics {
 public:
  virtual ~AppEventsAnalytics() = default;
  virtual bool IsInitialized() = 0;
  // `done` runs on a later Services::Pump(), never inside this call.
  virtual void Initialize(std::function<void(bool ok)> done) = 0;
  virtual void SetAdvertiserTracking(bool enabled) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(std::string_view name, const Params& params) = 0;
};

// General event analytics, usable once its platform dependencies are reported "available".
class EventAnalytics {
 public:
  virtual ~EventAnalytics() = default;
  // `done` receives "available" or another status on a later Services::Pump().
  virtual void CheckDependencies(std::function<void(std::string status)> done) = 0;
  virtual void SetCollectionEnabled(bool enabled) = 0;
  virtual void LogEvent(std::string_view name, const Params& params) = 0;
};

// Install attribution: reports conversion events identified by a token.
class Attribution {
 public:
  virtual ~Attribution() = default;
  virtual void TrackEvent(std::string token) = 0;
};

enum class RewardedResult { Failed = 0, Skipped = 1, Finished = 2 };
enum class AdKind { Interstitial, Rewarded, Banner };

// Revenue report for one shown ad.
struct ImpressionData {
  std::string adNetwork;
  std::string instanceName;
  std::string adUnit;
  double revenue = 0.0;
};

// What an ad service tells the game; each slot holds one subscriber and may stay empty. Slots run on
// the main thread from Services::Pump(). For a rewarded ad the result arrives before the close.
struct AdListeners {
  std::function<void()> initialized;
  std::function<void(AdKind)> adLoaded;
  std::function<void(RewardedResult)> rewardedResult;
  std::function<void()> interstitialOpened;
  std::function<void()> interstitialClosed;
  std::function<void()> rewardedOpened;
  std::function<void()> rewardedClosed;
  std::function<void(const ImpressionData&)> impression;
};

// Calls a listener slot through a copy, so the listener may replace or clear its own slot.
template <typename Slot, typename... Args>
void RaiseListener(const Slot& slot, Args&&... args) {
  if (!slot) return;
  Slot call = slot;
  call(std::forward<Args>(args)...);
}

// Advertisements: interstitials, rewarded ads and a banner.
class AdService {
 public:
  virtual ~AdService() = default;
  // `initialized` runs once, along with Listeners().initialized, when the service is ready.
  virtual void Start(std::string_view appKey, std::function<void()> initialized) = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;
  virtual bool IsRewardedAvailable() = 0;
  virtual void ShowRewarded() = 0;
  virtual void LoadBanner() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual AdListeners& Listeners() = 0;
};

// Implementations handed to Services::Install; an empty entry is served by the null service.
struct ServiceSet {
  std::unique_ptr<PublisherAnalytics> publisher;
  std::unique_ptr<ProgressionAnalytics> progression;
  std::unique_ptr<AppEventsAnalytics> appEvents;
  std::unique_ptr<EventAnalytics> events;
  std::unique_ptr<Attribution> attribution;
  std::unique_ptr<AdService> ads;
  // Delivers the implementations' pending answers; called by Services::Pump().
  std::function<void()> pump;
};

struct LocalServicesConfig;
class LocalServices;

// The locator. Main thread only. References it returns die at the next Install/InstallLocal/Reset,
// and so do listeners set on Ads(): subscribe after installing.
class Services {
 public:
  static PublisherAnalytics& Publisher();
  static ProgressionAnalytics& Progression();
  static AppEventsAnalytics& AppEvents();
  static EventAnalytics& Events();
  static engine::Attribution& Attribution();
  static AdService& Ads();

  static void Install(ServiceSet set);
  // Installs the local stand-ins; `clock` gives game time in seconds for each record, `logPath`
  // (optional) is the JSON-lines file the records are appended to.
  static LocalServices& InstallLocal(const LocalServicesConfig& config, std::function<double()> clock,
                                     std::filesystem::path logPath = {});
  // Back to the null services.
  static void Reset();
  // Once per frame: delivers pending answers of whatever is installed. Allocates nothing when idle.
  static void Pump();
};

}  // namespace engine
