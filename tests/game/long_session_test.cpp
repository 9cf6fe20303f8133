// A long session on the shipped stage, played by touch by the player bot: day after day it sails out,
// plunders, fights the sea battles and comes home to buy. The work the engine runs each frame
// (routines, tweens, delayed calls) must hold steady over the days; work started at each arrival or
// battle and never ended would pile up and slow the frame with the session's length.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/bot/PlayerBot.h"
#include "game/core/GameManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;

namespace {

// BROADSIDE_LONG_SESSION_DAYS plays a longer session by hand; the suite's ten days are short enough to
// run always and long enough for a leak of one routine a day to show.
int DaysToPlay() {
  const char* days = std::getenv("BROADSIDE_LONG_SESSION_DAYS");
  const int n = days ? std::atoi(days) : 0;
  return n > 2 ? n : 10;
}

struct WorkCounts {
  size_t routines = 0;
  int tweens = 0;
  size_t delayedCalls = 0;
  uint32_t managerRoutines = 0;  // hosted on the game manager, which outlives every pad and island
};

std::string Describe(const WorkCounts& c) {
  return std::to_string(c.routines) + " routines (" + std::to_string(c.managerRoutines) +
         " on the game manager), " + std::to_string(c.tweens) + " tweens, " + std::to_string(c.delayedCalls) +
         " delayed calls";
}

class LongSessionTest : public gametest::StageFixture {
 protected:
  void SetUp() override { Launch(); }

  WorkCounts Counts() {
    WorkCounts c;
    c.routines = engine.routines().RunningCount();
    c.delayedCalls = engine.routines().PendingInvokeCount();
    c.tweens = TweenManager::Instance().ActiveCount();
    if (GameManager* manager = GameManager::instance.Get())
      c.managerRoutines = manager->RunningRoutineCount();
    return c;
  }

  // The bot plays on until the next mooring of a new day, then stands the ship a few seconds settled.
  void PlayADay() {
    const int day = VoyageManager::instance->GetDay();
    bool home = false;
    auto listener = PlayerShipManager::instance->HarborEnteredEvent.Add([&] { home = true; });
    for (double t = 0; t < 600 && !(home && VoyageManager::instance->GetDay() > day); t += kDt)
      engine.Step(kDt);
    PlayerShipManager::instance->HarborEnteredEvent.Remove(listener);
    ASSERT_TRUE(home) << "every voyage ends at the harbor";
    ASSERT_EQ(VoyageManager::instance->GetDay(), day + 1) << "one day a voyage";
    ASSERT_FALSE(engine.Module<bot::PlayerBot>().stuck());
    engine.RunFor(3.0, kDt);  // moored and settled
  }
};

}  // namespace

TEST_F(LongSessionTest, TheEnginesRunningWorkHoldsSteadyOverManyDays) {
  const int days = DaysToPlay();
  ASSERT_TRUE(bot::InstallBot(engine, {1, -1, {}, 45, nullptr}));
  ASSERT_TRUE(StepUntilMoored());
  ASSERT_NO_FATAL_FAILURE(PlayADay());
  ASSERT_EQ(VoyageManager::instance->GetDay(), 2);
  const WorkCounts dayTwo = Counts();
  for (int day = 2; day < days; ++day) ASSERT_NO_FATAL_FAILURE(PlayADay()) << "day " << day;
  ASSERT_EQ(VoyageManager::instance->GetDay(), days);
  const WorkCounts last = Counts();

  // Moored at the same harbor, the same work runs: a little slack for what a day's random draws start.
  const auto within = [](size_t now, size_t then) { return now <= then * 2 + 4; };
  const std::string seen =
      "day 2: " + Describe(dayTwo) + "; day " + std::to_string(days) + ": " + Describe(last);
  EXPECT_TRUE(within(last.routines, dayTwo.routines)) << seen;
  EXPECT_TRUE(within(last.managerRoutines, dayTwo.managerRoutines)) << seen;
  EXPECT_TRUE(within(static_cast<size_t>(last.tweens), static_cast<size_t>(dayTwo.tweens))) << seen;
  EXPECT_TRUE(within(last.delayedCalls, dayTwo.delayedCalls)) << seen;
  RecordProperty("counts", seen);
  std::printf("%s\n", seen.c_str());
}
