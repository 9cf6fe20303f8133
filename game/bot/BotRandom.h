// BotRandom: the bot's own seeded generator (SplitMix64), apart from the game's, so the bot's small
// hesitations never shift a draw the game makes.
#pragma once

#include <cstdint>

namespace game::bot {

class BotRandom {
 public:
  explicit BotRandom(uint64_t seed = 0) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double Range(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_;
};

}  // namespace game::bot
