/*
 * Generates repeatable random numbers, with a xoshiro128** state of four words filled from one
 * seed. Floats, integers, points and rotations are all derived from NextU32, so each draw advances
 * the same state and the order of calls decides the results. The Random functions share one
 * process-wide generator.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {
// Advances `x` through the reference, so successive calls from one seed give different words.
uint32_t SplitMix(uint32_t& x) {
  uint32_t z = (x += 0x9E3779B9u);
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Rng::Seed(uint32_t seed) {
  uint32_t x = seed;
  for (uint32_t& s : s_) s = SplitMix(x);
  // An all-zero state would stay zero forever, as the step only shifts, rotates and xors.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Rng::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

// The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is never
// returned.
float Rng::Next01() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Rng::Range(float a, float b) {
  // 24 bits mapped onto [0, 1] inclusive so both ends can be drawn.
  float t = static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
  return a + (b - a) * t;
}

int Rng::Range(int a, int b) {
  // An empty or reversed range returns `a` without drawing, which leaves the sequence where it
  // was; otherwise `b` is excluded.
  if (b <= a) return a;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Lemire's multiply-shift keeps the draw unbiased enough for game use and portable.
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  // The high word is the scaled draw: with a span of 6, a draw of 0x80000000 gives 3.
  return a + static_cast<int>(m >> 32);
}

Vec2 Rng::InsideUnitCircle() {
  // The square root evens out the area: a quarter of the draws land within half the radius.
  float r = std::sqrt(Next01());
  float t = Next01() * 2 * mathf::kPi;
  return {r * std::cos(t), r * std::sin(t)};
}

Vec3 Rng::OnUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float t = Next01() * 2 * mathf::kPi;
  // Clamped so that rounding cannot hand sqrt a negative number near the poles.
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(t), r * std::sin(t), z};
}

// Volume grows with the cube of the radius, hence the cube root.
Vec3 Rng::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Next01()); }

Quat Rng::Rotation() {
  // Shoemake's uniform rotation.
  float u1 = Next01(), u2 = Next01() * 2 * mathf::kPi, u3 = Next01() * 2 * mathf::kPi;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return glm::normalize(Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

// Constructed on first use, so a caller that never seeds it still gets the fixed default sequence.
Rng& Random::Generator() {
  static Rng rng(kDefaultSeed);
  return rng;
}
void Random::InitState(uint32_t seed) { Generator().Seed(seed); }
float Random::Range(float a, float b) { return Generator().Range(a, b); }
int Random::Range(int a, int b) { return Generator().Range(a, b); }
float Random::value() { return Generator().Range(0.0f, 1.0f); }
Vec2 Random::insideUnitCircle() { return Generator().InsideUnitCircle(); }
Vec3 Random::insideUnitSphere() { return Generator().InsideUnitSphere(); }
Vec3 Random::onUnitSphere() { return Generator().OnUnitSphere(); }
Quat Random::rotation() { return Generator().Rotation(); }

}  // namespace engine
