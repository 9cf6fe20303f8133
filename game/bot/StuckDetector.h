// StuckDetector: notices a bot that makes no headway. Headway is anything earned or spent, the captain
// moving, or the situation (the ship's state, the leg of the voyage, the day) changing; with
// none of it for `patience` seconds of game time the bot is told to recover, and once its recoveries
// are used up without headway, that it is stuck.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace game::bot {

class StuckDetector {
 public:
  enum class Verdict { Progressing, Recover, Stuck };
  struct Sample {
    double time = 0;         // game seconds
    uint32_t situation = 0;  // any change counts as headway
    int64_t earned = 0;      // running totals of everything earned and spent
    int64_t spent = 0;
    engine::Vec3 position{0, 0, 0};
  };

  explicit StuckDetector(double patience = 45, int recoveries = 2, float moveTolerance = 0.75f)
      : patience_(patience), recoveries_(recoveries), moveTolerance_(moveTolerance) {}

  Verdict Observe(const Sample& sample);
  bool stuck() const { return stuck_; }
  // Game seconds since the last headway.
  double idleFor(double now) const { return started_ ? now - anchor_.time : 0; }
  void Reset() { started_ = false, stuck_ = false, used_ = 0; }

 private:
  double patience_;
  int recoveries_;
  float moveTolerance_;
  bool started_ = false;
  bool stuck_ = false;
  int used_ = 0;
  Sample anchor_;  // the last sample with headway; its time is when the wait began
};

}  // namespace game::bot
