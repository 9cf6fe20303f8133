/*
 * Fills the bar by elapsed time, one step per frame, and sets splashScreenReady once it is full.
 */
#include "game/core/SplashScreenController.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace game {

void SplashScreenController::Awake() {
  Register();
  if (IsStray()) return;
  fillDuration = 5;
}

void SplashScreenController::Start() {
  SetFill(0);
  StartRoutine(FillBar());
}

engine::Routine SplashScreenController::FillBar() {
  const double start = engine::Time::timeAsDouble();
  for (;;) {
    // Progress comes from the clock, not a frame count: 2.5 of 5 seconds gives 0.5. A duration of
    // zero or less counts as full at once.
    double t = fillDuration > 0 ? (engine::Time::timeAsDouble() - start) / fillDuration : 1.0;
    SetFill(static_cast<float>(std::min(1.0, t)));
    if (t >= 1.0 - 1e-9) break;
    co_await engine::NextFrame();
  }
  splashScreenReady = true;
}

void SplashScreenController::SetFill(float amount) {
  fill = amount;
  if (engine::ui::Image* image = fillImage.Get()) image->fillAmount = amount;
}

}  // namespace game
