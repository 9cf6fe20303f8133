// TimedBout: a spell of work that yields one result for every period of game time it runs: a catch
// at the fishing spot, a meal at the stove. Its owner starts and stops it (a touch, the ship's stop),
// feeds it the frames' time and pays what each completed period yields.
#pragma once

namespace game {

class TimedBout {
 public:
  // Starts from nothing gathered; `period` is in seconds of game time.
  void Start(float period);
  // Starts with the time a stopped bout had gathered toward its next yield.
  void Resume(float period);
  void Stop() { running_ = false; }
  bool running() const { return running_; }

  // Adds `dt` seconds toward the next yield; true when that completes the period, after which the
  // next one starts from nothing (time past the period is not carried). Counts whether running or
  // not: the owner decides which frames count, and the one that stops a bout still does.
  bool Advance(float dt);
  // How far the current period has come, from 0 to 1.
  float Progress() const;

 private:
  float period_ = 1;
  float gathered_ = 0;
  bool running_ = false;
};

}  // namespace game
