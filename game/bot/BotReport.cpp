/*
 * Builds the day book's text and writes it to disk. Header and Line walk the same source tables
 * and list their columns in the same order, so a column added to one must go into the other at the
 * same place. Write does nothing until Open has succeeded, and the destructor closes the file.
 */
#include "game/bot/BotReport.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"

namespace game::bot {
namespace {

constexpr const char* kSources[] = {"deck",    "island",  "treasure", "stall", "lookout",
                                    "fishing", "cooking", "battle",   "other"};
constexpr const char* kActivities[] = {"title",   "harbor",  "sailing", "lookout",
                                       "fishing", "cooking", "island",  "battle"};
// Names are looked up by enum value, so both lists must keep the enums' order; these checks catch
// a wrong length but not two names swapped.
static_assert(std::size(kSources) == static_cast<size_t>(Source::Count));
static_assert(std::size(kActivities) == static_cast<size_t>(Activity::Count));

// The sources each resource can come from; a column per pair.
constexpr Source kDoubloonSources[] = {Source::Deck,  Source::Island, Source::Treasure,
                                       Source::Stall, Source::Battle, Source::Other};
// Earnings from a source left out of its table get no column: goods credited to Deck, say, would
// not show in the report.
constexpr Source kGoodsSources[] = {Source::Island, Source::Lookout, Source::Fishing, Source::Cooking,
                                    Source::Other};

// snprintf cuts a text longer than 31 characters short rather than overrun the buffer.
std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// An unknown figure, held as -1, becomes an empty cell instead of a number that would skew a sum.
std::string Kilobytes(long kb) {
  return kb < 0 ? std::string() : std::to_string(kb);
}

}  // namespace

BotReport::~BotReport() {
  if (file_) std::fclose(file_);
}

bool BotReport::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    engine::LogError("Bot report: cannot write '" + path + "': " + std::strerror(errno));
    return false;
  }
  std::fputs((Header() + "\n").c_str(), file_);
  std::fflush(file_);
  return true;
}

void BotReport::Write(const DayLedger& day) {
  if (!file_) return;
  std::fputs((Line(day) + "\n").c_str(), file_);
  std::fflush(file_);
}

std::string BotReport::Header() {
  std::string h = "day,ship,doubloons,goods";
  for (Source s : kDoubloonSources) h += std::string(",doubloons_from_") + kSources[static_cast<size_t>(s)];
  for (Source s : kGoodsSources) h += std::string(",goods_from_") + kSources[static_cast<size_t>(s)];
  h += ",doubloons_to_pads,goods_to_stall,spent_other,bought,battles_won,battles_lost,battle_lowest_hp";
  for (const char* a : kActivities) h += std::string(",seconds_") + a;
  return h + ",stuck,frame_us_median,frame_us_worst,rss_kb,peak_rss_kb";
}

std::string BotReport::Line(const DayLedger& d) {
  std::string l = std::to_string(d.day) + "," + d.ship + "," + std::to_string(d.doubloons) + "," +
                  std::to_string(d.goods);
  for (Source s : kDoubloonSources) l += "," + std::to_string(d.doubloonsEarned[static_cast<size_t>(s)]);
  for (Source s : kGoodsSources) l += "," + std::to_string(d.goodsEarned[static_cast<size_t>(s)]);
  l += "," + std::to_string(d.doubloonsSpentOnPads) + "," + std::to_string(d.goodsSpentAtStall) + "," +
       std::to_string(d.otherSpent) + ",";
  // Purchases share one cell, joined by plus signs because a comma would start a new column; with
  // none bought the cell is empty.
  for (size_t i = 0; i < d.bought.size(); ++i) l += (i ? "+" : "") + d.bought[i];
  l += "," + std::to_string(d.battlesWon) + "," + std::to_string(d.battlesLost) + "," +
       Fixed(d.lowestShipHealth, 2);
  // One cell per activity in enum order, the order in which kActivities names them in the header.
  for (double s : d.seconds) l += "," + Fixed(s, 2);
  return l + "," + (d.stuck ? "1" : "0") + "," + Fixed(d.frameMedianUs, 1) + "," + Fixed(d.frameWorstUs, 1) +
         "," + Kilobytes(d.rssKb) + "," + Kilobytes(d.peakRssKb);
}

void ReadResidentMemory(DayLedger& day) {
  // Both start as unknown, so a failed open or an absent line leaves -1.
  day.rssKb = day.peakRssKb = -1;
#if defined(__linux__)
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    long kb = 0;
    // sscanf returns 1 only when the label matched and a number followed, so the status file's
    // other lines change neither field.
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) day.rssKb = kb;
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) day.peakRssKb = kb;
  }
  std::fclose(status);
#endif
}

}  // namespace game::bot
