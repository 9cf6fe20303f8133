// The timed bout the fishing spot and the stove run their work by: one yield for every period of
// game time its owner counts, the progress toward the next, a stop, and a fresh start or a resume
// that keeps what a stopped bout had gathered.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/util/TimedBout.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::TimedBout;

namespace {

// Counts the frames of a running bout and remembers the frames it yielded in.
class BoutHost : public Component {
  ENGINE_COMPONENT(BoutHost)

 public:
  TimedBout bout;
  int frame = 0;
  std::vector<int> yields;

  void Update() override {
    if (!bout.running()) return;
    ++frame;
    if (bout.Advance(Time::deltaTime())) yields.push_back(frame);
  }
};

class TimedBoutTest : public gametest::GameFixture {
 protected:
  TimedBoutTest() {
    host = GameObject::Create("Host")->AddComponent<BoutHost>();
    engine.Step(kDt);
  }
  void Frames(int n) { engine.Run(n, kDt); }
  int Yields() const { return static_cast<int>(host->yields.size()); }

  BoutHost* host = nullptr;
};

TEST_F(TimedBoutTest, ANewBoutIsNotRunningAndYieldsNothing) {
  EXPECT_FALSE(host->bout.running());
  Frames(256);
  EXPECT_EQ(Yields(), 0);
  EXPECT_EQ(host->bout.Progress(), 0.0f);
}

TEST_F(TimedBoutTest, ARunningBoutYieldsOncePerPeriodWithItsProgressBetween) {
  host->bout.Start(0.5f);  // 32 frames
  EXPECT_TRUE(host->bout.running());
  Frames(16);
  EXPECT_FLOAT_EQ(host->bout.Progress(), 0.5f);
  Frames(15);
  EXPECT_EQ(Yields(), 0);
  Frames(1);
  EXPECT_EQ(host->yields, std::vector<int>{32});
  EXPECT_EQ(host->bout.Progress(), 0.0f) << "the next period starts from nothing";
  Frames(32 * 9);
  EXPECT_EQ(Yields(), 10);
  EXPECT_EQ(host->yields.back(), 320);
}

TEST_F(TimedBoutTest, TimePastThePeriodIsNotCarriedIntoTheNext) {
  host->bout.Start(0.1f);  // 6.4 frames: each period takes 7
  Frames(21);
  EXPECT_EQ(host->yields, (std::vector<int>{7, 14, 21}));
}

TEST_F(TimedBoutTest, AStoppedBoutYieldsNothingAResumeKeepsWhatItHadGatheredAndAStartDropsIt) {
  host->bout.Start(0.5f);
  Frames(24);  // three quarters of a period
  host->bout.Stop();
  EXPECT_FALSE(host->bout.running());
  Frames(128);
  EXPECT_EQ(Yields(), 0);
  EXPECT_FLOAT_EQ(host->bout.Progress(), 0.75f) << "kept while stopped";

  host->bout.Resume(0.5f);
  Frames(7);
  EXPECT_EQ(Yields(), 0);
  Frames(1);
  EXPECT_EQ(host->yields, std::vector<int>{32}) << "the quarter that was left";

  Frames(24);
  host->bout.Stop();
  host->bout.Start(0.5f);
  EXPECT_EQ(host->bout.Progress(), 0.0f);
  Frames(32);
  EXPECT_EQ(host->yields, (std::vector<int>{32, 88})) << "a whole period after the fresh start";
}

TEST_F(TimedBoutTest, TheFrameThatStopsABoutStillCounts) {
  host->bout.Start(0.5f);
  Frames(31);
  host->bout.Stop();
  EXPECT_TRUE(host->bout.Advance(static_cast<float>(kDt))) << "the owner counts the stopping frame";
  EXPECT_FALSE(host->bout.running());
}

}  // namespace
