/*
 * Keeps one process-wide table of service pointers, each aimed at an installed implementation or
 * at a null object that absorbs the calls. The accessors just dereference that table, so callers
 * need no null checks. Both install paths go through Reset first, then repoint the table and set
 * the pump. Null services that owe an answer post it to a shared queue, which Pump delivers before
 * it runs the installed pump.
 */
#include "engine/services/Services.h"

#include <utility>

#include "engine/services/LocalServices.h"

namespace engine {
namespace {

// Answers of the null services, so a caller waiting on a callback still hears back on a later frame.
AnswerQueue& NullAnswers() {
  static AnswerQueue answers;
  return answers;
}

class NullPublisher final : public PublisherAnalytics {
 public:
  void Event(std::string_view, int, const Params*) override {}
  void LevelStarted(int) override {}
  void LevelCompleted(int) override {}
  void LevelFailed(int) override {}
  float RemoteFloat(std::string_view, float def) override { return def; }
};

class NullProgression final : public ProgressionAnalytics {
 public:
  void Initialize() override {}
  void Progression(ProgressionStatus, std::string) override {}
  void Design(std::string, double) override {}
};

class NullAppEvents final : public AppEventsAnalytics {
 public:
  bool IsInitialized() override { return false; }
  void Initialize(std::function<void(bool ok)> done) override {
    // An empty callback is skipped here because calling an empty std::function throws.
    if (done) NullAnswers().Post([done = std::move(done)] { done(false); });
  }
  void SetAdvertiserTracking(bool) override {}
  void ActivateApp() override {}
  void LogAppEvent(std::string_view, const Params&) override {}
};

class NullEvents final : public EventAnalytics {
 public:
  void CheckDependencies(std::function<void(std::string status)> done) override {
    if (done) NullAnswers().Post([done = std::move(done)] { done("unavailable"); });
  }
  void SetCollectionEnabled(bool) override {}
  void LogEvent(std::string_view, const Params&) override {}
};

class NullAttribution final : public Attribution {
 public:
  void TrackEvent(std::string) override {}
};

// Never initialises, so nothing is ever ready; a rewarded ad shown anyway fails.
class NullAds final : public AdService {
 public:
  void Start(std::string_view, std::function<void()>) override {}
  bool IsInterstitialReady() override { return false; }
  void ShowInterstitial() override {}
  bool IsRewardedAvailable() override { return false; }
  void ShowRewarded() override {
    // The slot is read when the answer is delivered, not now, so a listener set between this call
    // and that delivery still hears Failed.
    NullAnswers().Post([this] { RaiseListener(listeners_.rewardedResult, RewardedResult::Failed); });
  }
  void LoadBanner() override {}
  void ShowBanner() override {}
  void HideBanner() override {}
  AdListeners& Listeners() override { return listeners_; }
  void Clear() { listeners_ = {}; }

 private:
  AdListeners listeners_;
};

// Holds the null objects, the owned implementations and the pointers in use. The pointers start
// out aimed at members of this same object, so it has to stay at one address: a moved copy would
// still point into the old one.
struct Installed {
  NullPublisher nullPublisher;
  NullProgression nullProgression;
  NullAppEvents nullAppEvents;
  NullEvents nullEvents;
  NullAttribution nullAttribution;
  NullAds nullAds;

  ServiceSet owned;
  std::unique_ptr<LocalServices> local;

  PublisherAnalytics* publisher = &nullPublisher;
  ProgressionAnalytics* progression = &nullProgression;
  AppEventsAnalytics* appEvents = &nullAppEvents;
  EventAnalytics* events = &nullEvents;
  engine::Attribution* attribution = &nullAttribution;
  AdService* ads = &nullAds;
  std::function<void()> pump;
};

Installed& State() {
  static Installed state;
  return state;
}

// Callers name T explicitly because deduction would see two types, such as PublisherAnalytics from
// the unique_ptr and NullPublisher from the fallback.
template <typename T>
T* OrNull(const std::unique_ptr<T>& service, T* fallback) {
  return service ? service.get() : fallback;
}

}  // namespace

PublisherAnalytics& Services::Publisher() {
  return *State().publisher;
}
ProgressionAnalytics& Services::Progression() {
  return *State().progression;
}
AppEventsAnalytics& Services::AppEvents() {
  return *State().appEvents;
}
EventAnalytics& Services::Events() {
  return *State().events;
}
Attribution& Services::Attribution() {
  return *State().attribution;
}
AdService& Services::Ads() {
  return *State().ads;
}

// Entries fall back one by one: a set holding only ads leaves the other five services on their
// null objects.
void Services::Install(ServiceSet set) {
  Reset();
  Installed& s = State();
  s.owned = std::move(set);
  s.publisher = OrNull<PublisherAnalytics>(s.owned.publisher, &s.nullPublisher);
  s.progression = OrNull<ProgressionAnalytics>(s.owned.progression, &s.nullProgression);
  s.appEvents = OrNull<AppEventsAnalytics>(s.owned.appEvents, &s.nullAppEvents);
  s.events = OrNull<EventAnalytics>(s.owned.events, &s.nullEvents);
  // Inside Services the plain name finds the accessor function, so the type needs its namespace.
  s.attribution = OrNull<engine::Attribution>(s.owned.attribution, &s.nullAttribution);
  s.ads = OrNull<AdService>(s.owned.ads, &s.nullAds);
  s.pump = std::move(s.owned.pump);
}

LocalServices& Services::InstallLocal(const LocalServicesConfig& config, std::function<double()> clock,
                                      std::filesystem::path logPath) {
  Reset();
  Installed& s = State();
  s.local = std::make_unique<LocalServices>(config, std::move(clock), std::move(logPath));
  LocalServices& local = *s.local;
  s.publisher = &local.Publisher();
  s.progression = &local.Progression();
  s.appEvents = &local.AppEvents();
  s.events = &local.Events();
  s.attribution = &local.Attribution();
  s.ads = &local.Ads();
  // The captured reference points at the object s.local owns, so this function must not outlive
  // it; Reset drops the pump first.
  s.pump = [&local] { local.Pump(); };
  return local;
}

// Repoints the table and drops the pump before destroying the old services, so a destructor that
// calls back into Services reaches the null ones.
void Services::Reset() {
  Installed& s = State();
  s.publisher = &s.nullPublisher;
  s.progression = &s.nullProgression;
  s.appEvents = &s.nullAppEvents;
  s.events = &s.nullEvents;
  s.attribution = &s.nullAttribution;
  s.ads = &s.nullAds;
  s.pump = nullptr;
  s.local.reset();
  s.owned = ServiceSet{};
  s.nullAds.Clear();
  NullAnswers().Clear();
}

// Both sources are served because a partly filled set mixes installed and null services. The pump
// is empty after Reset, or when the installed set brought none.
void Services::Pump() {
  NullAnswers().Deliver();
  Installed& s = State();
  if (s.pump) s.pump();
}

}  // namespace engine
