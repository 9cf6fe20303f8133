/*
 * Checks content values against their limits and adds an entry to the caller's problem list for
 * what fails; a value that passes adds nothing. Single numbers are compared through Within, while
 * price and level tables go through Entries, which looks at the table's size before its levels.
 * Values are never changed, so a caller can run many checks on one list and report the failures
 * together.
 */
#include "game/util/ContentBounds.h"

#include <cstdio>

namespace game::bounds {

namespace {

// %g keeps six significant digits and drops trailing zeros, so a half reads 0.5, not 0.500000 as
// std::to_string would give.
std::string Text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

std::string Text(int value) {
  return std::to_string(value);
}

template <class T>
bool Within(T value, T min, T max) {
  return value >= min && value <= max;  // false for NaN
}

// Expects a value Within has refused: NaN fails both comparisons and so reaches the last message.
template <class T>
std::string OutOfBounds(T value, T min, T max) {
  if (value < min) return "must be at least " + Text(min) + ", got " + Text(value);
  if (value > max) return "must be at most " + Text(max) + ", got " + Text(value);
  return "must be a number from " + Text(min) + " to " + Text(max) + ", got " + Text(value);
}

template <class T>
void Entries(Problems& problems, const std::string& field, const std::vector<T>& table, T min, T max) {
  if (table.empty()) {
    problems.push_back({field, "needs at least one level, got an empty table"});
    return;
  }
  // An oversized table gives one problem for the whole field, and its entries are not checked.
  if (table.size() > static_cast<size_t>(kMaxLevels)) {
    problems.push_back({field, "has " + std::to_string(table.size()) + " levels, more than the " +
                                   Text(kMaxLevels) + " a table may hold"});
    return;
  }
  // Indices count from 0: prices {5, 0} with a minimum of 1 give one problem, on prices[1].
  for (size_t i = 0; i < table.size(); ++i)
    if (!Within(table[i], min, max))
      problems.push_back({field + "[" + std::to_string(i) + "]", OutOfBounds(table[i], min, max)});
}

}  // namespace

void Count(Problems& problems, const std::string& field, int value, int min, int max) {
  if (!Within(value, min, max)) problems.push_back({field, OutOfBounds(value, min, max)});
}

void Range(Problems& problems, const std::string& field, float value, float min, float max) {
  if (!Within(value, min, max)) problems.push_back({field, OutOfBounds(value, min, max)});
}

void Seconds(Problems& problems, const std::string& field, float value, bool positive) {
  // Negated so that NaN is caught here too. With positive set, 0 stops here while 4000 goes on to
  // the range message.
  if (positive && !(value > 0.0f))
    problems.push_back({field, "must be a duration above 0 seconds, got " + Text(value)});
  else if (!Within(value, 0.0f, kMaxSeconds))
    problems.push_back(
        {field, "must be a duration from 0 to " + Text(kMaxSeconds) + " seconds, got " + Text(value)});
}

void Rate(Problems& problems, const std::string& field, float value) {
  Range(problems, field, value, 0.0f, kMaxRate);
}

void Prices(Problems& problems, const std::string& field, const std::vector<int>& prices) {
  Entries(problems, field, prices, 1, kMaxAmount);
}

void Table(Problems& problems, const std::string& field, const std::vector<int>& table, int min, int max) {
  Entries(problems, field, table, min, max);
}

void Table(Problems& problems, const std::string& field, const std::vector<float>& table, float min,
           float max) {
  Entries(problems, field, table, min, max);
}

}  // namespace game::bounds
