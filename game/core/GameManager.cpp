/*
 * Keeps the level flags and raises the session events around them, and moves between scenes by
 * build index. Stages run in build order until the last one is passed; a stored flag then makes
 * each later choice random, across launches as well.
 */
#include "game/core/GameManager.h"

#include <limits>

#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/DayOfPlay.h"
#include "game/core/StoredNumber.h"

namespace game {

using engine::Prefs;

void GameManager::Awake() {
  Register();
  // A stray instance stops here, leaving the store and device settings alone and raising no event.
  if (IsStray()) return;
  // Read first, so that a value of the wrong type is set aside before the first stage is written.
  LoadStoredInt("GameManager", cumulativeStagePlayedKey, 1, 1, std::numeric_limits<int>::max());
  if (!Prefs::HasKey(cumulativeStagePlayedKey)) Prefs::SetInt(cumulativeStagePlayedKey, 1);
  engine::Application::SetTargetFrameRate(120);
  engine::Application::SetVSyncCount(0);
  engine::Application::SetNeverSleep(true);
  CreatedEvent.Raise(*this);
}

void GameManager::StartGame() {
  isLevelActive = true;
  LevelStartedEvent.Raise();
  engine::Services::Events().LogEvent("session_start", {{"day", static_cast<int64_t>(CurrentDay())}});
}

void GameManager::EndGame(bool success) {
  // Both flags are set before any event, so listeners read the final result; the general end event
  // precedes success or failure.
  isLevelActive = false;
  isLevelSuccessful = success;
  LevelEndedEvent.Raise();
  if (success) {
    LevelSuccessEvent.Raise();
  } else {
    LevelFailedEvent.Raise();
  }
}

void GameManager::NextStage() {
  Prefs::SetInt(cumulativeStagePlayedKey, SaturatingAdd(GetTotalStagePlayed(), 1));
  int next;
  if (LoadStoredFlag("GameManager", randomizeStagesKey)) {
    next = RandomStage();
  } else {
    next = engine::SceneManager::GetActiveScene().buildIndex() + 1;
    // With 6 scenes, leaving index 5 gives 6, which does not exist, so a random stage is drawn and
    // the flag stored.
    if (next == engine::SceneManager::sceneCountInBuildSettings()) {
      next = RandomStage();
      Prefs::SetInt(randomizeStagesKey, 1);
    }
  }
  Prefs::SetInt(lastPlayedStageKey, next);
  LevelAboutToChangeEvent.Raise();
  engine::SceneManager::LoadScene(next);
}

void GameManager::RestartStage() {
  RestartingEvent.Raise();
  LevelAboutToChangeEvent.Raise();
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex());
}

// The upper bound is exclusive: 6 scenes give 2 to 5, and scenes 0 and 1 are never drawn.
int GameManager::RandomStage() const { return engine::Random::Range(2, engine::SceneManager::sceneCountInBuildSettings()); }

int GameManager::GetTotalStagePlayed() const {
  return LoadStoredInt("GameManager", cumulativeStagePlayedKey, 1, 1, std::numeric_limits<int>::max());
}

}  // namespace game
