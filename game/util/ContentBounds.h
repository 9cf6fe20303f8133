// ContentBounds: the limits the game holds its content's sizes, counts, durations, speeds and prices
// to, and the checks its components' CheckFields share. A value past its bound is refused at load
// with its field named, so it never reaches an allocation, a loop or a division.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game::bounds {

// Copies a pool makes up front: the busiest pool of a stage holds a few dozen.
inline constexpr int kMaxPoolSize = 4096;
// Goods the captain carries in one stack, and goods a stack is filled with at start.
inline constexpr int kMaxStackElements = 64;
// Small counts of objects a component makes or holds (balls on a storage, crew on a ship).
inline constexpr int kMaxObjectCount = 256;
// Entries of a table by level (upgrade prices, captain values): the top level.
inline constexpr int kMaxLevels = 100;
// Segments of a day's voyage.
inline constexpr int kMaxVoyageSegments = 100;
// Doubloons or goods one purchase or trade asks or pays, a counter's capacity, a pickup's worth.
inline constexpr int kMaxAmount = 1'000'000;
// Seconds of any content duration (a cooldown, a jump, a voyage segment, a bout): an hour.
inline constexpr float kMaxSeconds = 3600.0f;
// Any speed, rate or smoothing per second (metres, degrees, decay), and any coefficient.
inline constexpr float kMaxRate = 10'000.0f;

using Problems = std::vector<engine::FieldProblem>;

// A whole number from `min` to `max`.
void Count(Problems& problems, const std::string& field, int value, int min, int max);
// A number from `min` to `max`; NaN is refused.
void Range(Problems& problems, const std::string& field, float value, float min, float max);
// Seconds from 0 (or above 0, when `positive`) to kMaxSeconds.
void Seconds(Problems& problems, const std::string& field, float value, bool positive);
// A speed, rate or coefficient from 0 to kMaxRate.
void Rate(Problems& problems, const std::string& field, float value);
// A price per level: at least one level, at most kMaxLevels, each price from 1 to kMaxAmount.
void Prices(Problems& problems, const std::string& field, const std::vector<int>& prices);
// A value per level: at least one level, at most kMaxLevels, each entry from `min` to `max`; each entry
// out of its bounds is one problem.
void Table(Problems& problems, const std::string& field, const std::vector<int>& table, int min, int max);
void Table(Problems& problems, const std::string& field, const std::vector<float>& table, float min,
           float max);

}  // namespace game::bounds
