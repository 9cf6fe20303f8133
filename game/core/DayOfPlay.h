// The day of play: one more than the voyages completed, so a first launch is day 1. The session's
// reports, the attribution milestones and the day label count by it. The voyage manager keeps the
// count and plays the DayCounter role; a scene without one reads the count the store keeps.
#pragma once

#include <limits>

namespace game {

class DayCounter {
 public:
  virtual ~DayCounter() = default;
  virtual int GetDay() const = 0;
};

// Where the store keeps the number of voyages completed.
inline constexpr const char* kCumulativeVoyagesKey = "vm_cumulativeVoyages";
// The most voyages counted: the day, one more, still fits an int.
inline constexpr int kMaxCumulativeVoyages = std::numeric_limits<int>::max() - 1;

// The day counter's day while one is awake, else the store's.
int CurrentDay();

}  // namespace game
