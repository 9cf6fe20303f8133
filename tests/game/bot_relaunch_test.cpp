// The bot playing through the game program into one save folder across launches: two days, then a
// launch that goes on with day three from what the store holds; and a run killed with SIGKILL once its
// day book shows two days done, whose store passes SQLite's integrity check and whose next launch goes
// on from it, the pads bought before the kill still bought and nothing counted twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/GameProcess.h"
#include "tests/game/SaveFolder.h"

namespace fs = std::filesystem;
using gametest::GameProcess;
using gametest::StoredKeys;

namespace {

// A day book read by column name, as its readers do.
struct DayBook {
  std::vector<std::string> columns;
  std::vector<std::map<std::string, std::string>> days;

  explicit DayBook(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return;
    columns = Split(line);
    while (std::getline(in, line)) {
      const std::vector<std::string> fields = Split(line);
      std::map<std::string, std::string>& day = days.emplace_back();
      for (size_t i = 0; i < columns.size() && i < fields.size(); ++i) day[columns[i]] = fields[i];
    }
  }
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string field; std::getline(s, field, ',');) out.push_back(field);
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
  }
  int Int(size_t day, const std::string& column) const { return std::stoi(days.at(day).at(column)); }
  int Sum(size_t day, const std::string& prefix) const {
    int total = 0;
    for (const std::string& c : columns)
      if (c.rfind(prefix, 0) == 0) total += Int(day, c);
    return total;
  }
  // Doubloons and goods held as the day began: what it ended with, less what it earned, plus what it spent.
  int HeldAtStart(size_t day) const {
    return Int(day, "doubloons") + Int(day, "goods") - Sum(day, "doubloons_from_") - Sum(day, "goods_from_") +
           Int(day, "doubloons_to_pads") + Int(day, "goods_to_stall") + Int(day, "spent_other");
  }
  // The pads bought in the first `upTo` days.
  std::vector<std::string> Bought(size_t upTo = SIZE_MAX) const {
    std::vector<std::string> out;
    for (size_t d = 0; d < days.size() && d < upTo; ++d) {
      std::stringstream s(days[d].at("bought"));
      for (std::string pad; std::getline(s, pad, '+');) out.push_back(pad);
    }
    return out;
  }
};

// Whole days in a day book being written: its finished lines less the header.
size_t DaysWritten(const fs::path& file) {
  const std::string text = gametest::ReadFile(file);
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  return lines > 0 ? lines - 1 : 0;
}

// The day a live game's store has written as done, read beside the game as it plays; -1 before any.
int StoredDay(const fs::path& db) {
  sqlite3* handle = nullptr;
  int day = -1;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(handle, 1000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT ival FROM kv WHERE key = 'vm_cumulativeVoyages'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      day = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return day;
}

// A stored integer as StoredKeys shows its row ("type|ival|fval|sval|"); `absent` when not stored.
int StoredInt(const std::map<std::string, std::string>& keys, const std::string& key, int absent = -1) {
  const auto it = keys.find(key);
  if (it == keys.end()) return absent;
  const std::string& row = it->second;
  const size_t from = row.find('|') + 1;
  return std::stoi(row.substr(from, row.find('|', from) - from));
}

// SQLite's own verdict on a store file: "ok" when sound.
std::string IntegrityCheck(const fs::path& db) {
  sqlite3* handle = nullptr;
  std::string verdict;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        verdict += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  if (verdict.empty()) verdict = std::string("cannot check: ") + sqlite3_errmsg(handle);
  sqlite3_close(handle);
  return verdict;
}

class BotRelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "broadside_relaunch_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    save = dir / "save";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> BotRun(const std::string& days, int seed, const fs::path& report) const {
    return {"--headless",         "--bot",      "--days",      days,       "--seed",
            std::to_string(seed), "--save-dir", save.string(), "--report", report.string()};
  }
  std::vector<std::string> Env() const {
    return {"XDG_DATA_HOME=" + (dir / "xdg").string(), "HOME=" + dir.string()};
  }
  std::map<std::string, std::string> Stored() const { return StoredKeys(save / "progress.db"); }

  fs::path dir, save;
};

TEST_F(BotRelaunchTest, ALaunchAfterTwoDaysGoesOnWithDayThreeFromTheStoredCounters) {
  const fs::path first = dir / "first.csv", second = dir / "second.csv";
  {
    GameProcess game(BotRun("2", 5, first), Env());
    ASSERT_EQ(game.Wait(), 0) << game.log();
  }
  const DayBook before(first);
  ASSERT_EQ(before.days.size(), 2u);
  const auto stored = Stored();
  EXPECT_EQ(StoredInt(stored, "vm_cumulativeVoyages"), 2);
  EXPECT_EQ(StoredInt(stored, "n_Doubloon_count"), before.Int(1, "doubloons"));
  EXPECT_EQ(StoredInt(stored, "n_TradeGoods_count"), before.Int(1, "goods"));
  const std::vector<std::string> bought = before.Bought();
  ASSERT_FALSE(bought.empty()) << "the first two days buy a pad";

  {
    GameProcess game(BotRun("1", 6, second), Env());
    ASSERT_EQ(game.Wait(), 0) << game.log();
  }
  const DayBook after(second);
  ASSERT_EQ(after.days.size(), 1u);
  EXPECT_EQ(after.Int(0, "day"), 3);
  EXPECT_EQ(after.days[0].at("ship"), before.days[1].at("ship"));
  EXPECT_EQ(after.HeldAtStart(0), before.Int(1, "doubloons") + before.Int(1, "goods"))
      << "day 3 begins with what day 2 ended with";
  EXPECT_EQ(after.Int(0, "doubloons_from_deck"), 0) << "the deck's coins were found for good on day 1";
  for (const std::string& pad : bought) {
    SCOPED_TRACE(pad);
    EXPECT_GE(StoredInt(Stored(), before.days[1].at("ship") + "_" + pad + "_currentLevel", 0), 1);
    EXPECT_EQ(after.days[0].at("bought").find(pad), std::string::npos) << "bought once, not again";
  }
  EXPECT_EQ(StoredInt(Stored(), "vm_cumulativeVoyages"), 3);
}

TEST_F(BotRelaunchTest, AKillAfterTwoDaysLeavesASoundStoreThatTheNextLaunchGoesOnFrom) {
  const fs::path killed = dir / "killed.csv", next = dir / "next.csv";
  {
    GameProcess game(BotRun("10000", 8, killed), Env());
    // Polled until the day book shows two days done and the store holds them (it saves at the end of the
    // frame whose day book line is written first), then killed there, a moment into day three.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto poll = [&](auto done) {
      while (!done() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return done();
    };
    ASSERT_TRUE(poll([&] { return DaysWritten(killed) >= 2; })) << "two days within a minute";
    ASSERT_TRUE(poll([&] { return StoredDay(save / "progress.db") >= 2; })) << "and stored";
    game.Signal(SIGKILL);
    ASSERT_EQ(game.Wait(), 128 + SIGKILL) << game.log();
  }
  const DayBook before(killed);
  const std::vector<std::string> bought = before.Bought(2);
  const std::string ship = before.days.back().at("ship");
  ASSERT_FALSE(bought.empty()) << "the first two days buy a pad";

  // Checked on a copy, as the kill left it: the next launch must find the store untouched.
  const fs::path copy = dir / "copy";
  fs::create_directories(copy);
  for (const char* name : {"progress.db", "progress.db-wal"})
    if (fs::exists(save / name)) fs::copy_file(save / name, copy / name);
  EXPECT_EQ(IntegrityCheck(copy / "progress.db"), "ok");
  const auto stored = StoredKeys(copy / "progress.db");
  const int day = StoredInt(stored, "vm_cumulativeVoyages");
  EXPECT_GE(day, 2) << "the days seen stored stay stored";
  for (const std::string& pad : bought)
    EXPECT_EQ(StoredInt(stored, ship + "_" + pad + "_currentLevel", 0), 1) << pad;
  for (int coin = 1; coin <= 3; ++coin)
    EXPECT_EQ(StoredInt(stored, ship + "_DeckCoin" + std::to_string(coin) + "_collected", 0), 1) << coin;

  {
    GameProcess game(BotRun("1", 9, next), Env());
    ASSERT_EQ(game.Wait(), 0) << "the bot goes on from the stored game, not stuck: " << game.log();
  }
  const DayBook after(next);
  ASSERT_EQ(after.days.size(), 1u);
  EXPECT_EQ(after.Int(0, "day"), day + 1);
  EXPECT_EQ(after.HeldAtStart(0),
            StoredInt(stored, "n_Doubloon_count", 0) + StoredInt(stored, "n_TradeGoods_count", 0))
      << "the launch begins with what the store held at the kill";
  EXPECT_EQ(after.Int(0, "doubloons_from_deck"), 0);
  for (const std::string& pad : bought)
    EXPECT_EQ(after.days[0].at("bought").find(pad), std::string::npos) << pad << " bought once, not again";
  EXPECT_EQ(IntegrityCheck(save / "progress.db"), "ok");
}

}  // namespace
