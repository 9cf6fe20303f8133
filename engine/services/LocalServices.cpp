/*
 * Plays the part of analytics, attribution and ad services on the local machine: the game's calls
 * are recorded through a shared ServiceRecorder and answered from a settings file. Answers that
 * arrive by callback are posted to a shared AnswerQueue and reach the game when Deliver runs, not
 * inside the call that asked for them. The ad service adds a state machine driven by those
 * answers, from None through Opening, Open and Closing back to None. A settings file with an error
 * in it is ignored as a whole.
 */
#include "engine/services/LocalServices.h"

#include <charconv>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// A float widened to double prints as 0.10000000149011612; go through its shortest text so the log
// shows the number the game asked for.
double FloatForReport(float value) {
  // The shortest text that reads back as the same float is parsed as a double: 0.1f becomes "0.1"
  // and then 0.1. If writing the text fails, the plainly widened value stands.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double widened = static_cast<double>(value);
  if (written.ec == std::errc()) std::from_chars(text, written.ptr, widened);
  return widened;
}

Json ToJson(const Params& params) {
  Json out = Json::object();
  for (const auto& [name, value] : params) {
    std::visit([&, &key = name](const auto& v) { out[key] = v; }, value);
  }
  return out;
}

const char* ToString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "unknown";
}

ImpressionData Impression(AdKind kind, double revenue) {
  // Indexed by AdKind's number, so the order must follow the enum's constants and a new kind needs
  // an entry here.
  static const char* kUnit[] = {"interstitial", "rewarded_video", "banner"};
  return ImpressionData{"local", "placeholder", kUnit[static_cast<int>(kind)], revenue};
}

// Config parsing: every check throws with a reason, so one malformed file yields one warning.
[[noreturn]] void Malformed(const std::string& why) {
  throw std::runtime_error(why);
}

// A missing section reads as an empty object, so the checks and readers after it run as usual and
// leave the defaults in place. It is static because a reference to it is returned.
const nlohmann::json& Section(const nlohmann::json& root, const char* name) {
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const auto it = root.find(name);
  if (it == root.end()) return kEmpty;
  if (!it->is_object()) Malformed(std::string("\"") + name + "\" must be an object");
  return *it;
}

// Unknown keys are refused so that a misspelt setting shows up in the log instead of quietly
// leaving its default. The entries of remote_config skip this check, as their names are the game's
// own.
void CheckKeys(const nlohmann::json& section, const char* sectionName,
               std::initializer_list<std::string_view> known) {
  for (const auto& item : section.items()) {
    bool found = false;
    for (std::string_view k : known) found = found || item.key() == k;
    if (!found) Malformed(std::string("unknown key \"") + sectionName + "." + item.key() + "\"");
  }
}

// A missing key leaves `out` as it was, which is how defaults survive. A number such as 1 is
// refused, not converted.
void ReadBool(const nlohmann::json& section, const char* key, bool& out) {
  const auto it = section.find(key);
  if (it == section.end()) return;
  if (!it->is_boolean()) Malformed(std::string("\"") + key + "\" must be true or false");
  out = it->get<bool>();
}

// N is deduced from the table, so an added choice is accepted and listed in the error without
// further changes. A value that is not a string gets the same error as an unknown name: for
// rewarded_result, 3 and "done" both report "finished, skipped, failed".
template <typename Enum, std::size_t N>
void ReadChoice(const nlohmann::json& section, const char* key,
                const std::pair<const char*, Enum> (&choices)[N], Enum& out) {
  const auto it = section.find(key);
  if (it == section.end()) return;
  if (it->is_string()) {
    for (const auto& [name, value] : choices) {
      if (it->get<std::string>() == name) {
        out = value;
        return;
      }
    }
  }
  std::string allowed;
  for (const auto& choice : choices) allowed += std::string(allowed.empty() ? "" : ", ") + choice.first;
  Malformed(std::string("\"") + key + "\" must be one of " + allowed);
}

LocalServicesConfig ParseConfig(const nlohmann::json& root) {
  if (!root.is_object()) Malformed("the top level must be an object");
  CheckKeys(root, "", {"ads", "app_events", "event_analytics", "remote_config"});
  // Returned only at the end, so an error in the last section discards the valid settings read
  // before it too.
  LocalServicesConfig config;

  const auto& ads = Section(root, "ads");
  CheckKeys(ads, "ads",
            {"interstitial_ready", "rewarded_available", "rewarded_result", "init", "close_on_pump",
             "impression_revenue"});
  ReadBool(ads, "interstitial_ready", config.interstitialReady);
  ReadBool(ads, "rewarded_available", config.rewardedAvailable);
  ReadBool(ads, "close_on_pump", config.closeAdsOnPump);
  static const std::pair<const char*, RewardedResult> kResults[] = {{"finished", RewardedResult::Finished},
                                                                    {"skipped", RewardedResult::Skipped},
                                                                    {"failed", RewardedResult::Failed}};
  ReadChoice(ads, "rewarded_result", kResults, config.rewardedResult);
  static const std::pair<const char*, AdInitMode> kInit[] = {{"on_start", AdInitMode::OnStart},
                                                             {"manual", AdInitMode::Manual}};
  ReadChoice(ads, "init", kInit, config.adInit);
  if (const auto it = ads.find("impression_revenue"); it != ads.end()) {
    if (!it->is_number()) Malformed("\"impression_revenue\" must be a number");
    config.impressionRevenue = it->get<double>();
  }

  const auto& appEvents = Section(root, "app_events");
  CheckKeys(appEvents, "app_events", {"init_ok"});
  ReadBool(appEvents, "init_ok", config.appEventsInitOk);

  const auto& events = Section(root, "event_analytics");
  CheckKeys(events, "event_analytics", {"dependency_status"});
  if (const auto it = events.find("dependency_status"); it != events.end()) {
    if (!it->is_string()) Malformed("\"dependency_status\" must be a string");
    config.eventDependencyStatus = it->get<std::string>();
  }

  for (const auto& item : Section(root, "remote_config").items()) {
    if (!item.value().is_number()) Malformed("remote_config \"" + item.key() + "\" must be a number");
    config.remoteFloats[item.key()] = item.value().get<float>();
  }
  return config;
}

}  // namespace

LocalServicesConfig LoadLocalServicesConfig(const std::filesystem::path& path) {
  std::error_code ec;
  // A missing file gives the defaults without a warning. The error_code form does not throw, so a
  // path that cannot be examined counts as missing.
  if (!std::filesystem::exists(path, ec)) return {};
  try {
    std::ifstream in(path);
    if (!in) Malformed("cannot be read");
    return ParseConfig(nlohmann::json::parse(in));
  } catch (const std::exception& e) {
    LogWarning("services: ignoring settings file " + path.string() + " (" + e.what() + "); using defaults");
    return {};
  }
}

// ---------------------------------------------------------------------------------------------------

ServiceRecorder::ServiceRecorder(std::function<double()> clock, std::filesystem::path logPath)
    : clock_(std::move(clock)), path_(std::move(logPath)) {
  if (path_.empty()) return;
  file_.open(path_, std::ios::out | std::ios::app);
  if (!file_.is_open()) {
    LogWarning("services: cannot open log file " + path_.string() + "; recording in memory only");
  }
}

void ServiceRecorder::Record(std::string_view service, std::string_view event, Json params) {
  // At the limit the oldest kKeptCalls / 2 calls go in one erase, so the cost of shifting the rest
  // is not paid on each call. Lines already in the log file are not affected.
  if (calls_.size() >= kKeptCalls)
    calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(kKeptCalls / 2));
  ServiceCall& call = calls_.emplace_back(
      ServiceCall{std::string(service), std::string(event), std::move(params), clock_ ? clock_() : 0.0});
  if (!file_.is_open()) return;
  file_ << ToLine(call) << '\n';
  // Flushing each line keeps the log current if the game crashes and brings a write error to light
  // at once.
  file_.flush();
  if (!file_) {
    LogWarning("services: writing log file " + path_.string() + " failed; recording in memory only");
    // Closing makes the is_open test above end later calls early, so a full disk gives one warning
    // and not one per call.
    file_.close();
  }
}

std::string ServiceRecorder::ToLine(const ServiceCall& call) {
  // Json is the ordered variant, so fields come out in the order they are added. Without an
  // indent, and with line breaks in strings escaped, a call takes exactly one line.
  Json line = Json::object();
  line["service"] = call.service;
  line["event"] = call.event;
  line["params"] = call.params;
  line["time"] = call.time;
  // Event names come from game code; a stray byte must not cost the whole line.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AnswerQueue::Deliver() {
  // An answer that calls Deliver itself must not start a second round over the batch being walked.
  if (busy_ || pending_.empty()) return;
  busy_ = true;
  // The batch is taken out first, so whatever is added to pending_ while the answers run waits for
  // the next Deliver. That keeps the iteration valid, and answers that lead to further answers
  // cannot loop here without end.
  delivering_.swap(pending_);
  for (auto& answer : delivering_) answer();
  delivering_.clear();
  busy_ = false;
}

// ---------------------------------------------------------------------------------------------------

namespace {
constexpr std::string_view kPublisher = "publisher";
constexpr std::string_view kProgression = "progression";
constexpr std::string_view kAppEvents = "app_events";
constexpr std::string_view kEventAnalytics = "event_analytics";
constexpr std::string_view kAttribution = "attribution";
constexpr std::string_view kAds = "ads";
}  // namespace

void LocalPublisherAnalytics::Event(std::string_view name, int level, const Params* params) {
  Json p = {{"name", name}, {"level", level}};
  // A null pointer leaves the field out, while an empty set is logged as {}.
  if (params) p["params"] = ToJson(*params);
  recorder_.Record(kPublisher, "event", std::move(p));
}

void LocalPublisherAnalytics::LevelStarted(int level) {
  recorder_.Record(kPublisher, "level_started", {{"level", level}});
}

void LocalPublisherAnalytics::LevelCompleted(int level) {
  recorder_.Record(kPublisher, "level_completed", {{"level", level}});
}

void LocalPublisherAnalytics::LevelFailed(int level) {
  recorder_.Record(kPublisher, "level_failed", {{"level", level}});
}

// The settings file wins over the default the game passes. Both numbers are logged, so a line
// shows whether the default was overridden; the game gets the float itself, not the report value.
float LocalPublisherAnalytics::RemoteFloat(std::string_view key, float def) {
  const auto it = config_.remoteFloats.find(key);
  const float answer = it == config_.remoteFloats.end() ? def : it->second;
  recorder_.Record(kPublisher, "remote_float",
                   {{"key", key}, {"default", FloatForReport(def)}, {"answer", FloatForReport(answer)}});
  return answer;
}

void LocalProgressionAnalytics::Initialize() {
  recorder_.Record(kProgression, "initialize");
}

void LocalProgressionAnalytics::Progression(ProgressionStatus status, std::string name) {
  recorder_.Record(kProgression, "progression", {{"status", ToString(status)}, {"name", std::move(name)}});
}

void LocalProgressionAnalytics::Design(std::string name, double value) {
  recorder_.Record(kProgression, "design", {{"name", std::move(name)}, {"value", value}});
}

bool LocalAppEventsAnalytics::IsInitialized() {
  recorder_.Record(kAppEvents, "is_initialized", {{"answer", initialized_}});
  return initialized_;
}

void LocalAppEventsAnalytics::Initialize(std::function<void(bool ok)> done) {
  recorder_.Record(kAppEvents, "initialize");
  // The flag changes on delivery, so IsInitialized asked right after this call still gives the
  // earlier state. It is set before `done` runs, so `done` can already rely on it.
  answers_.Post([this, done = std::move(done)] {
    initialized_ = config_.appEventsInitOk;
    if (done) done(initialized_);
  });
}

void LocalAppEventsAnalytics::SetAdvertiserTracking(bool enabled) {
  recorder_.Record(kAppEvents, "set_advertiser_tracking", {{"enabled", enabled}});
}

void LocalAppEventsAnalytics::ActivateApp() {
  recorder_.Record(kAppEvents, "activate_app");
}

void LocalAppEventsAnalytics::LogAppEvent(std::string_view name, const Params& params) {
  recorder_.Record(kAppEvents, "log_app_event", {{"name", name}, {"params", ToJson(params)}});
}

void LocalEventAnalytics::CheckDependencies(std::function<void(std::string status)> done) {
  recorder_.Record(kEventAnalytics, "check_dependencies");
  // The answer holds `this`, so the service has to outlive its queued answers.
  answers_.Post([this, done = std::move(done)] {
    if (done) done(config_.eventDependencyStatus);
  });
}

void LocalEventAnalytics::SetCollectionEnabled(bool enabled) {
  recorder_.Record(kEventAnalytics, "set_collection_enabled", {{"enabled", enabled}});
}

void LocalEventAnalytics::LogEvent(std::string_view name, const Params& params) {
  recorder_.Record(kEventAnalytics, "log_event", {{"name", name}, {"params", ToJson(params)}});
}

void LocalAttribution::TrackEvent(std::string token) {
  recorder_.Record(kAttribution, "track_event", {{"token", std::move(token)}});
}

// ---------------------------------------------------------------------------------------------------

void LocalAdService::Start(std::string_view appKey, std::function<void()> initialized) {
  // The key is a secret: only its length goes to the log.
  recorder_.Record(kAds, "start", {{"app_key_length", appKey.size()}});
  // A second Start is recorded but otherwise ignored, so the first callback stays in place.
  if (started_) return;
  started_ = true;
  onInitialized_ = std::move(initialized);
  // In manual mode initialisation needs both Start and CompleteInit, in either order: whichever
  // comes second posts it.
  if (config_.adInit == AdInitMode::OnStart || initAllowed_) PostInit();
}

void LocalAdService::CompleteInit() {
  initAllowed_ = true;
  if (started_) PostInit();
}

void LocalAdService::PostInit() {
  if (initPosted_) return;
  initPosted_ = true;
  answers_.Post([this] {
    // Set first, so that the callback and the listeners can already ask for an ad and show one.
    initialized_ = true;
    if (onInitialized_) onInitialized_();
    RaiseListener(listeners_.initialized);
    if (config_.interstitialReady) RaiseListener(listeners_.adLoaded, AdKind::Interstitial);
    if (config_.rewardedAvailable) RaiseListener(listeners_.adLoaded, AdKind::Rewarded);
  });
}

bool LocalAdService::IsInterstitialReady() {
  const bool ready = initialized_ && config_.interstitialReady && state_ == AdState::None;
  recorder_.Record(kAds, "is_interstitial_ready", {{"answer", ready}});
  return ready;
}

bool LocalAdService::IsRewardedAvailable() {
  const bool available = initialized_ && config_.rewardedAvailable && state_ == AdState::None;
  recorder_.Record(kAds, "is_rewarded_available", {{"answer", available}});
  return available;
}

void LocalAdService::ShowInterstitial() {
  recorder_.Record(kAds, "show_interstitial");
  // The conditions are those of IsInterstitialReady, repeated here because calling it would add
  // its own line to the log.
  if (initialized_ && config_.interstitialReady && state_ == AdState::None) Show(AdKind::Interstitial);
}

void LocalAdService::ShowRewarded() {
  recorder_.Record(kAds, "show_rewarded");
  if (initialized_ && config_.rewardedAvailable && state_ == AdState::None) {
    Show(AdKind::Rewarded);
    return;
  }
  // A rewarded call that cannot show still gets a result, unlike an interstitial, so a game
  // waiting for one is not left hanging. The state is not touched, since another ad may be up.
  answers_.Post([this] { RaiseListener(listeners_.rewardedResult, RewardedResult::Failed); });
}

void LocalAdService::Show(AdKind kind) {
  // Leaving None at once, before the opened answer is delivered, blocks a second show in the
  // meantime.
  state_ = AdState::Opening;
  showing_ = kind;
  answers_.Post([this, kind] { RaiseOpened(kind); });
}

void LocalAdService::RaiseOpened(AdKind kind) {
  // CloseAd may have come while the ad was still opening. The state then stays Closing, but opened
  // is still raised, ahead of the closed answer queued behind it.
  if (state_ == AdState::Opening) {
    state_ = AdState::Open;
    // CloseAd only posts its answer, so with close_on_pump one Deliver brings opened and the
    // impression, and the next brings closed.
    if (config_.closeAdsOnPump) CloseAd();
  }
  RaiseListener(kind == AdKind::Rewarded ? listeners_.rewardedOpened : listeners_.interstitialOpened);
  RaiseImpression(kind);
}

void LocalAdService::CloseAd() {
  if (state_ != AdState::Opening && state_ != AdState::Open) return;
  state_ = AdState::Closing;
  const AdKind kind = showing_;
  answers_.Post([this, kind] { RaiseClosed(kind); });
}

void LocalAdService::RaiseClosed(AdKind kind) {
  // Reset before the listeners run, so one of them may show the next ad right away. For a rewarded
  // ad the result comes before closed.
  state_ = AdState::None;
  if (kind == AdKind::Rewarded) {
    RaiseListener(listeners_.rewardedResult, config_.rewardedResult);
    RaiseListener(listeners_.rewardedClosed);
  } else {
    RaiseListener(listeners_.interstitialClosed);
  }
}

void LocalAdService::RaiseImpression(AdKind kind) {
  if (listeners_.impression)
    RaiseListener(listeners_.impression, Impression(kind, config_.impressionRevenue));
}

std::optional<AdKind> LocalAdService::ShowingAd() const {
  // An ad still opening does not count as showing; a closing one does until its closed answer is
  // delivered. showing_ keeps its old value after that, so state_ has to decide.
  if (state_ == AdState::Open || state_ == AdState::Closing) return showing_;
  return std::nullopt;
}

void LocalAdService::LoadBanner() {
  recorder_.Record(kAds, "load_banner");
  if (!initialized_) return;
  answers_.Post([this] {
    bannerLoaded_ = true;
    RaiseListener(listeners_.adLoaded, AdKind::Banner);
  });
}

void LocalAdService::ShowBanner() {
  recorder_.Record(kAds, "show_banner");
  // Going from hidden to visible posts one impression; further calls while visible post none.
  // HideBanner leaves bannerLoaded_ alone, so the banner can be shown again without another load.
  if (!bannerLoaded_ || bannerVisible_) return;
  bannerVisible_ = true;
  answers_.Post([this] { RaiseImpression(AdKind::Banner); });
}

void LocalAdService::HideBanner() {
  recorder_.Record(kAds, "hide_banner");
  bannerVisible_ = false;
}

// ---------------------------------------------------------------------------------------------------

LocalServices::LocalServices(LocalServicesConfig config, std::function<double()> clock,
                             std::filesystem::path logPath)
    : config_(std::move(config)),
      recorder_(std::move(clock), std::move(logPath)),
      publisher_(recorder_, config_),
      progression_(recorder_),
      appEvents_(recorder_, answers_, config_),
      events_(recorder_, answers_, config_),
      attribution_(recorder_),
      ads_(recorder_, answers_, config_) {}

}  // namespace engine
