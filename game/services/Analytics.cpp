/*
 * Runs the game's start-up as a chain of callbacks and reports level progress. Start brings up the
 * progression and app-events services, StartGame activates the app and initialises the ads, and
 * AfterAds starts the routine that waits for the splash and loads the first stage. Each step is
 * entered from the one before it, so a step that never calls on leaves the game on the splash. The
 * level reports are static and go through Report, which sends to the services only while an
 * instance lives.
 */
#include "game/services/Analytics.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/services/Services.h"
#include "game/core/DayOfPlay.h"
#include "game/core/GameManager.h"
#include "game/core/SplashScreenController.h"
#include "game/services/AdsManager.h"

namespace game {

using engine::Services;

void Analytics::Awake() {
  // Only the first object becomes the instance. A duplicate keeps isInstance_ false, so Start and
  // OnApplicationPause return early if they still reach it.
  if (Analytics* other = instance.Get(); other && other != this) {
    engine::Destroy(&gameObject());
    engine::LogWarning("Duplicate Analytics object. Are you loading EntryScene twice?");
    SetEnabled(false);
    return;
  }
  instance = this;
  isInstance_ = true;
  engine::SceneManager::DontDestroyOnLoad(&gameObject());
  GameManager::RestartingEvent.Add(this, &Analytics::OnStageRestarting);
}

void Analytics::OnStageRestarting() {
  LevelFailed(CurrentDay());
}

void Analytics::Start() {
  if (!isInstance_) return;
  Log("Starting the progression and app-events analytics services.");
  Services::Progression().Initialize();
  if (Services::AppEvents().IsInitialized()) {
    Log("App-events service already initialised.");
    Invoke("StartGame", 0, [this] { StartGame(); });
  } else {
    // The answer may come after this object is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    engine::Ref<Analytics> self(this);
    Services::AppEvents().Initialize([self](bool ok) {
      Analytics* a = self.Get();
      if (!a) return;
      if (!ok) Log("App-events service failed to initialise; starting the game without it.");
      // The splash must be left either way, so a failed start-up goes on too.
      a->Invoke("StartGame", 0, [a] { a->StartGame(); });
    });
  }
}

void Analytics::StartGame() {
  Services::AppEvents().SetAdvertiserTracking(true);
  Services::AppEvents().ActivateApp();
  engine::LogInfo("(Analytics) Begin game.");
  engine::Application::SetVSyncCount(0);
  engine::Application::SetTargetFrameRate(999);
  // With an ads manager the start-up resumes from its delayed callback, half a second later;
  // without one it goes straight on.
  if (AdsManager* ads = AdsManager::instance.Get()) {
    engine::Ref<Analytics> self(this);
    ads->Initialize([self] {
      if (Analytics* a = self.Get()) a->AfterAds();
    });
  } else {
    AfterAds();
  }
}

void Analytics::AfterAds() {
  engine::LogInfo("afterAdsEnter");
  StartRoutine(LoadFirstStageWhenReady());
}

engine::Routine Analytics::LoadFirstStageWhenReady() {
  co_await engine::WaitUntil([] {
    // Looked up afresh at each check, so a splash that is missing or already destroyed does not
    // hold up the load.
    SplashScreenController* splash = SplashScreenController::instance.Get();
    return !splash || splash->splashScreenReady;
  });
  engine::LogInfo("afterAdsFinish");
  engine::SceneManager::LoadScene(2);
}

void Analytics::OnApplicationPause(bool paused) {
  // Before the app-events service is up a resume reports nothing; StartGame makes the first
  // activation itself.
  if (!isInstance_ || paused || !Services::AppEvents().IsInitialized()) return;
  Services::AppEvents().ActivateApp();
  Log("Game resumed: app activation reported again.");
}

void Analytics::Log(std::string_view msg) {
  std::string line = instance ? "(Analytics) " : "(Analytics - Not Initialized) ";
  line += msg;
  engine::LogInfo(line);
}

namespace {
// The order matters: the values index the arrays in Report.
enum class Progress { Started, Passed, Failed };

// Report(Progress::Passed, 4) takes entry 1 of each array: it sends level_passed with fb_level "4"
// and fb_success 1, then logs "LevelPassed: 4". Without a live instance only the log line is
// written.
void Report(Progress p, int index) {
  static const char* kEvent[] = {"level_started", "level_passed", "level_failed"};
  static const char* kDescription[] = {"level started", "level passed", "level failed"};
  static const char* kLog[] = {"LevelStarted: ", "LevelPassed: ", "LevelFailed: "};
  const int i = static_cast<int>(p);
  if (Analytics::instance) {
    auto& publisher = Services::Publisher();
    if (p == Progress::Started) publisher.LevelStarted(index);
    if (p == Progress::Passed) publisher.LevelCompleted(index);
    if (p == Progress::Failed) publisher.LevelFailed(index);
    static const engine::ProgressionStatus kStatus[] = {engine::ProgressionStatus::Start,
                                                        engine::ProgressionStatus::Complete,
                                                        engine::ProgressionStatus::Fail};
    Services::Progression().Progression(kStatus[i], std::to_string(index));
    engine::Params params{{"fb_level", std::to_string(index)}, {"fb_description", std::string(kDescription[i])}};
    // A level just started has no outcome yet, so it carries no fb_success; a failed one carries
    // 0.
    if (p != Progress::Started) params.emplace_back("fb_success", static_cast<int64_t>(p == Progress::Passed ? 1 : 0));
    Services::AppEvents().LogAppEvent(kEvent[i], params);
  }
  Analytics::Log(kLog[i] + std::to_string(index));
}
}  // namespace

void Analytics::LevelStarted(int index) { Report(Progress::Started, index); }
void Analytics::LevelPassed(int index) { Report(Progress::Passed, index); }
void Analytics::LevelFailed(int index) { Report(Progress::Failed, index); }

}  // namespace game
