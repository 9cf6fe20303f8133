// The stuck detector: headway of any kind keeps it quiet; none for its patience asks for a recovery,
// and once the recoveries are used up it says stuck. And the bot on a stage no touch can reach
// reports itself stuck instead of playing on for ever.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
#include "game/bot/PlayerBot.h"
#include "game/bot/StuckDetector.h"
#include "tests/game/GameFixture.h"

using namespace game::bot;
using Verdict = StuckDetector::Verdict;

namespace {

StuckDetector::Sample At(double time) {
  StuckDetector::Sample s;
  s.time = time;
  return s;
}

TEST(StuckDetectorTest, NoHeadwayForItsPatienceAsksForRecoveriesThenSaysStuck) {
  StuckDetector detector(10, 2);
  EXPECT_EQ(detector.Observe(At(0)), Verdict::Progressing);
  EXPECT_EQ(detector.Observe(At(9.9)), Verdict::Progressing);
  EXPECT_EQ(detector.Observe(At(10)), Verdict::Recover);
  EXPECT_EQ(detector.Observe(At(19.9)), Verdict::Progressing) << "a fresh wait for the recovery";
  EXPECT_EQ(detector.Observe(At(20)), Verdict::Recover);
  EXPECT_FALSE(detector.stuck());
  EXPECT_EQ(detector.Observe(At(30)), Verdict::Stuck);
  EXPECT_TRUE(detector.stuck());
  StuckDetector::Sample moved = At(31);
  moved.earned = 5;
  EXPECT_EQ(detector.Observe(moved), Verdict::Stuck) << "stuck stays stuck";
}

TEST(StuckDetectorTest, EachKindOfHeadwayStartsTheWaitAfresh) {
  struct Case {
    const char* what;
    void (*change)(StuckDetector::Sample&);
  };
  const Case cases[] = {
      {"earned", [](StuckDetector::Sample& s) { s.earned += 1; }},
      {"spent", [](StuckDetector::Sample& s) { s.spent += 1; }},
      {"moved", [](StuckDetector::Sample& s) { s.position.x += 1.0f; }},
      {"situation", [](StuckDetector::Sample& s) { s.situation += 1; }},
  };
  for (const Case& c : cases) {
    StuckDetector detector(10, 0);
    detector.Observe(At(0));
    StuckDetector::Sample s = At(8);
    c.change(s);
    EXPECT_EQ(detector.Observe(s), Verdict::Progressing) << c.what;
    s.time = 17;
    EXPECT_EQ(detector.Observe(s), Verdict::Progressing) << c.what << ": the wait began at 8";
    s.time = 18;
    EXPECT_EQ(detector.Observe(s), Verdict::Stuck) << c.what << ": no recoveries allowed";
  }
  StuckDetector detector(10, 0);
  detector.Observe(At(0));
  StuckDetector::Sample shuffle = At(9);
  shuffle.position.x = 0.5f;  // a step on the spot is no headway
  detector.Observe(shuffle);
  EXPECT_EQ(detector.Observe(At(10)), Verdict::Stuck);
}

class BotStuckTest : public gametest::GameFixture {};

TEST_F(BotStuckTest, ABotWhoseTouchesReachNothingReportsItselfStuck) {
  engine::Screen::SetSize(540, 960);
  ASSERT_TRUE(game::InstallGame(engine, engine::AppOptions{}));
  BotOutcome outcome;
  ASSERT_TRUE(InstallBot(engine, {3, 5, "", 5, &outcome}));
  // A sheet over the whole screen, above every canvas of the game: the title never hears a touch.
  engine::GameObject* cover = engine::GameObject::Create("Cover");
  engine.DontDestroyOnLoad(cover);
  cover->AddComponent<engine::ui::Canvas>()->sortingOrder = 30000;
  engine::GameObject* sheet = engine::GameObject::Create("Sheet", &cover->transform());
  auto* box = sheet->AddComponent<engine::ui::RectTransform>();
  box->anchorMin = {0, 0};
  box->anchorMax = {1, 1};
  box->sizeDelta = {0, 0};
  sheet->AddComponent<engine::ui::Image>();

  const PlayerBot& bot = engine.Module<PlayerBot>();
  for (double t = 0; t < 300 && !bot.finished(); t += kDt) engine.Step(kDt);
  EXPECT_TRUE(bot.finished()) << "a stuck bot ends the run";
  EXPECT_TRUE(bot.stuck());
  EXPECT_TRUE(outcome.stuck);
  ASSERT_EQ(bot.days().size(), 1u) << "the day it got stuck in is written";
  EXPECT_TRUE(bot.days().back().stuck);
  EXPECT_GT(bot.days().back().seconds[static_cast<size_t>(Activity::Title)], 10) << "never past the title";
}

}  // namespace
