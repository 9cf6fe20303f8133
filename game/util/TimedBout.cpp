/*
 * Sums frame time and reports when it reaches the period.
 */
#include "game/util/TimedBout.h"

#include <algorithm>

namespace game {

void TimedBout::Start(float period) {
  gathered_ = 0;
  Resume(period);
}

void TimedBout::Resume(float period) {
  period_ = period;
  running_ = true;
}

bool TimedBout::Advance(float dt) {
  gathered_ += dt;
  if (gathered_ < period_) return false;
  gathered_ = 0;
  return true;
}

// With 1 second gathered of 4 this gives 0.25; a period of zero or less gives 1.
float TimedBout::Progress() const {
  return period_ > 0 ? std::clamp(gathered_ / period_, 0.0f, 1.0f) : 1.0f;
}

}  // namespace game
