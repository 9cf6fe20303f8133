// Time: the engine's clocks. Driven by the app from a real clock, or by tests
// and bots with fixed steps, which makes a run fully reproducible.
#pragma once

#include <cstdint>

namespace engine {

struct TimeState {
  double time = 0;               // game time since start (scaled)
  double unscaledTime = 0;       // real time since start as the frame loop saw it
  float deltaTime = 0;           // this frame's game time step (the fixed step inside fixed updates)
  float unscaledDeltaTime = 0;
  float timeScale = 1;           // 0 freezes game time, routines, tweens and delayed calls
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;  // a long frame is clamped to this much game time
  int maxFixedStepsPerFrame = 8;
  double fixedTime = 0;
  double fixedAccumulator = 0;
  bool inFixedStep = false;
  uint64_t frameCount = 0;
};

class Time {
 public:
  static float time();
  static double timeAsDouble();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float dt);
  static float timeScale();
  static void SetTimeScale(float s);
  static uint64_t frameCount();
  static float realtimeSinceStartup();
  static TimeState& State();
};

}  // namespace engine
