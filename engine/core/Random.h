// Random: the engine's own seeded generator (xoshiro128**), identical on every
// platform, with the engine's forms of draws.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Rng {
 public:
  explicit Rng(uint32_t seed = 1) { Seed(seed); }
  void Seed(uint32_t seed);
  uint32_t NextU32();
  // [0, 1)
  float Next01();
  // Float in [a, b], both ends included.
  float Range(float a, float b);
  // Int in [a, b); returns a when b <= a.
  int Range(int a, int b);
  Vec2 InsideUnitCircle();
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Quat Rotation();

 private:
  uint32_t s_[4];
};

// The engine-wide generator the game draws from.
class Random {
 public:
  // Every engine starts the generator on this seed, so a run or a test draws the same numbers
  // whatever ran before it in the process.
  static constexpr uint32_t kDefaultSeed = 0x5EED;
  static void InitState(uint32_t seed);
  static float Range(float a, float b);
  static int Range(int a, int b);
  static float value();  // [0, 1]
  static Vec2 insideUnitCircle();
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();
  static Quat rotation();
  static Rng& Generator();
};

}  // namespace engine
