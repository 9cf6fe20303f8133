// The bot playing the shipped stage from a fresh save: three days without getting stuck, buying the
// fishing spot and the galley on the way; and one day on a fixed seed played twice gives the same day
// book (all but the frame costs and memory, which the machine decides).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "game/GameSetup.h"
#include "game/bot/PlayerBot.h"
#include "tests/game/GameFixture.h"

using namespace game::bot;

namespace {

class BotGameTest : public gametest::GameFixture {
 protected:
  // Installs the game and the bot as the program does, then plays until the bot is done.
  const PlayerBot& Play(uint32_t seed, int days, const std::string& report = {}) {
    engine::Random::InitState(seed);
    engine::Screen::SetSize(540, 960);
    EXPECT_TRUE(game::InstallGame(engine, engine::AppOptions{}));
    EXPECT_TRUE(InstallBot(engine, {seed, days, report, 45, &outcome}));
    const PlayerBot& bot = engine.Module<PlayerBot>();
    for (double t = 0; t < 600.0 * days && !bot.finished(); t += kDt) engine.Step(kDt);
    return bot;
  }
  BotOutcome outcome;
};

TEST_F(BotGameTest, ThreeDaysFromAFreshSaveWithoutGettingStuck) {
  const PlayerBot& bot = Play(7, 3);
  ASSERT_TRUE(bot.finished()) << "three days within 30 minutes of game clock";
  EXPECT_FALSE(bot.stuck());
  EXPECT_EQ(outcome.days, 3);
  ASSERT_EQ(bot.days().size(), 3u);
  std::vector<std::string> bought;
  int earned = 0;
  for (const DayLedger& day : bot.days()) {
    SCOPED_TRACE(day.day);
    EXPECT_FALSE(day.stuck);
    bought.insert(bought.end(), day.bought.begin(), day.bought.end());
    int today = 0;
    for (int e : day.doubloonsEarned) today += e;
    for (int e : day.goodsEarned) today += e;
    EXPECT_GT(today, 0) << "every day earns";
    earned += today;
    EXPECT_GT(day.seconds[static_cast<size_t>(Activity::Island)], 0) << "every day goes ashore";
  }
  EXPECT_NE(std::find(bought.begin(), bought.end(), "FishingSpot"), bought.end());
  EXPECT_NE(std::find(bought.begin(), bought.end(), "CookingSpot"), bought.end());
  const DayLedger& first = bot.days().front();
  EXPECT_EQ(first.doubloonsEarned[static_cast<size_t>(Source::Deck)], 15) << "the three coins on deck";
  EXPECT_GT(first.doubloonsEarned[static_cast<size_t>(Source::Treasure)], 0) << "the first day's treasure";
  EXPECT_GT(first.goodsEarned[static_cast<size_t>(Source::Lookout)], 0) << "crates from the crow's nest";
  int fished = 0, cooked = 0, sold = 0;
  for (const DayLedger& day : bot.days()) {
    fished += day.goodsEarned[static_cast<size_t>(Source::Fishing)];
    cooked += day.goodsEarned[static_cast<size_t>(Source::Cooking)];
    sold += day.goodsSpentAtStall;
  }
  EXPECT_GT(fished, 0);
  EXPECT_GT(cooked, 0);
  EXPECT_GT(sold, 0) << "goods sold at the stall";
  const DayLedger& last = bot.days().back();
  EXPECT_GT(last.doubloons, 0);
}

// The day book's lines without their last four fields (the frame costs and the memory held), which the
// machine decides, not the play.
std::vector<std::string> WithoutMachineFigures(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    for (int i = 0; i < 4 && line.rfind(',') != std::string::npos; ++i) line.erase(line.rfind(','));
    lines.push_back(line);
  }
  return lines;
}

class BotSameDayTest : public ::testing::Test {
 protected:
  // One day on `seed` in a fresh engine and save; its day book.
  static std::vector<std::string> PlayADay(uint32_t seed, const std::filesystem::path& report) {
    struct Run : gametest::GameFixture {
      void TestBody() override {}
      using GameFixture::engine;
      using GameFixture::kDt;
    } run;
    engine::Random::InitState(seed);
    engine::Screen::SetSize(540, 960);
    EXPECT_TRUE(game::InstallGame(run.engine, engine::AppOptions{}));
    EXPECT_TRUE(InstallBot(run.engine, {seed, 1, report.string(), 45, nullptr}));
    const PlayerBot& bot = run.engine.Module<PlayerBot>();
    for (double t = 0; t < 600 && !bot.finished(); t += run.kDt) run.engine.Step(run.kDt);
    EXPECT_TRUE(bot.finished());
    return WithoutMachineFigures(report);
  }
};

TEST_F(BotSameDayTest, OneDayOnAFixedSeedGivesTheSameReportTwice) {
  const auto dir = std::filesystem::temp_directory_path() / ("broadside_bot_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<std::string> first = PlayADay(21, dir / "first.csv");
  const std::vector<std::string> second = PlayADay(21, dir / "second.csv");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(first.size(), 2u) << "the header and one day";
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[1].rfind("1,Sloop,", 0), 0u) << first[1];
}

}  // namespace
