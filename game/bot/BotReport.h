// BotReport: the bot's day book, one CSV line a day: where it stands, what it earned by source and
// spent by sink, what it bought, how it spent its time and what the frames cost. Each line is written
// and flushed whole as the day ends, so a killed run leaves whole lines.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace game::bot {

// Where an earning came from: what the bot was doing as it landed.
enum class Source { Deck, Island, Treasure, Stall, Lookout, Fishing, Cooking, Battle, Other, Count };
// What the bot spends its time on.
enum class Activity { Title, Harbor, Sailing, Lookout, Fishing, Cooking, Island, Battle, Count };

struct DayLedger {
  int day = 0;
  std::string ship;
  int doubloons = 0, goods = 0;  // at the end of the day
  std::array<int, static_cast<size_t>(Source::Count)> doubloonsEarned{}, goodsEarned{};
  int doubloonsSpentOnPads = 0, goodsSpentAtStall = 0, otherSpent = 0;
  std::vector<std::string> bought;
  int battlesWon = 0, battlesLost = 0;
  float lowestShipHealth = 1;  // the least share of her hit points the ship fell to in a battle
  std::array<double, static_cast<size_t>(Activity::Count)> seconds{};
  bool stuck = false;
  double frameMedianUs = 0, frameWorstUs = 0;  // wall clock; a figure, never compared
  long rssKb = -1, peakRssKb = -1;             // the process's resident memory as the day ends; -1 unknown
};

// The process's resident memory now and at its peak, in kB, into `day`; left unknown where the system
// does not tell (anywhere but Linux). Reads a file: once a day, never per frame. Linux raises its peak
// lazily, so a day's peak can read a little under an earlier day's; the largest is the peak.
void ReadResidentMemory(DayLedger& day);

class BotReport {
 public:
  ~BotReport();
  // Opens (empties) `path` and writes the header; false, with one logged line, when it cannot.
  bool Open(const std::string& path);
  // One day's line, flushed at once.
  void Write(const DayLedger& day);

  static std::string Header();
  static std::string Line(const DayLedger& day);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace game::bot
