// Numbers the game keeps in the store, read back whatever a damaged or foreign save holds: at their full
// width, clamped into the range their owner can use, with one line naming the key when they are not used
// as stored. The arithmetic on a stored counter goes through here too, so it never wraps.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace game {

// The whole number stored under `key` at its full width; nothing when the key is absent. A key holding
// anything else (a float, a string) is set aside by the store with one line naming `owner` and reads
// as absent from then on.
std::optional<std::int64_t> ReadStoredInt(std::string_view owner, std::string_view key);

// ReadStoredInt clamped into [min, max] (min <= max); `def` when absent or set aside. A clamped value
// logs one line naming `owner`, the key, what was stored and what it became.
int LoadStoredInt(std::string_view owner, std::string_view key, int def, int min, int max);

// A flag stored as 0 or 1; false when absent. Any other number cannot be read as either, so it is set
// aside like a value of the wrong type.
bool LoadStoredFlag(std::string_view owner, std::string_view key);

// Whether a + b is an int.
constexpr bool IntSumFits(int a, int b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return sum >= std::numeric_limits<int>::min() && sum <= std::numeric_limits<int>::max();
}

// a + b, held at INT_MIN or INT_MAX instead of wrapping.
constexpr int SaturatingAdd(int a, int b) {
  const std::int64_t sum = std::int64_t{a} + b;
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  return sum > kMax ? kMax : sum < kMin ? kMin : static_cast<int>(sum);
}

}  // namespace game
