// Analytics: the entry scene's start-up object. It brings up the analytics
// services, then the ads, then leaves the splash for the first stage; and it sends
// the three level-progress reports.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class Analytics : public engine::Component {
  ENGINE_COMPONENT(Analytics)

 public:
  static inline engine::Ref<Analytics> instance;

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;

  static void LevelStarted(int index);
  static void LevelPassed(int index);
  static void LevelFailed(int index);
  static void Log(std::string_view msg);

  // Start-up steps, in order.
  void StartGame();
  void AfterAds();

 private:
  // A restarted stage counts as failed on the day it was played.
  void OnStageRestarting();
  engine::Routine LoadFirstStageWhenReady();
  bool isInstance_ = false;
};

}  // namespace game
