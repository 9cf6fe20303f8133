// GameManager: the play session of a stage (first touch to failure or success),
// the session events the rest of the game listens to, the stage counters in the
// store and the device settings made when a stage comes up.
#pragma once

#include "engine/core/Event.h"
#include "game/core/MonoSingleton.h"

namespace game {

class GameManager : public MonoSingleton<GameManager> {
  ENGINE_COMPONENT(GameManager)

 public:
  static constexpr const char* cumulativeStagePlayedKey = "n_cumulativeStages";
  static constexpr const char* randomizeStagesKey = "n_randomizeStages";
  static constexpr const char* lastPlayedStageKey = "n_lastPlayedStage";

  bool isLevelActive = false;
  bool isLevelSuccessful = false;

  engine::Event<> LevelStartedEvent;
  engine::Event<> LevelEndedEvent;
  engine::Event<> LevelSuccessEvent;
  engine::Event<> LevelFailedEvent;
  engine::Event<> LevelAboutToChangeEvent;
  // Raised when a scene's GameManager has registered, so objects that outlive scenes
  // can follow the new one at once.
  static inline engine::Event<GameManager&> CreatedEvent;
  // Raised when a stage is restarted, before it unloads; the failure report goes out on it.
  static inline engine::Event<> RestartingEvent;

  void Awake() override;

  void StartGame();
  void EndGame(bool success);
  void NextStage();
  void RestartStage();
  int RandomStage() const;
  int GetTotalStagePlayed() const;
};

}  // namespace game
