/*
 * Maps linear tween progress to eased progress with one closed formula per curve. EaseAt settles
 * the ends first and then switches on the curve. The polynomial families share the power helpers
 * and the bounce family is built from OutBounce. Nothing here keeps state, so the same arguments
 * give the same result.
 */
#include "engine/tween/Easing.h"

#include <cmath>

#include "engine/core/Math.h"

namespace engine {
namespace {

constexpr float kHalfPi = mathf::kPi / 2;

// Four parabolas of equal steepness: each branch shifts t to its arc's lowest point, then lifts
// the arc so its edges reach 1. At t = 1 the last one gives 0.015625 + 0.984375 = 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float Pow(float t, int n) {
  float r = t;
  for (int i = 1; i < n; ++i) r *= t;
  return r;
}

// The polynomial families differ only in their power.
float InPow(float t, int n) {
  return Pow(t, n);
}
float OutPow(float t, int n) {
  return 1 - Pow(1 - t, n);
}
// Two half-height curves that meet at 0.5: with n = 2, t = 0.25 gives 0.125 and t = 0.75 gives
// 0.875.
float InOutPow(float t, int n) {
  if (t < 0.5f) return 0.5f * Pow(2 * t, n);
  return 1 - 0.5f * Pow(2 - 2 * t, n);
}

}  // namespace

float EaseAt(Ease ease, float t, float s) {
  // The ends are exact for every curve, so a finished tween lands exactly on its end value.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return -(std::cos(mathf::kPi * t) - 1) / 2;
    case Ease::InQuad:
      return InPow(t, 2);
    case Ease::OutQuad:
      return OutPow(t, 2);
    case Ease::InOutQuad:
      return InOutPow(t, 2);
    case Ease::InCubic:
      return InPow(t, 3);
    case Ease::OutCubic:
      return OutPow(t, 3);
    case Ease::InOutCubic:
      return InOutPow(t, 3);
    case Ease::InQuart:
      return InPow(t, 4);
    case Ease::OutQuart:
      return OutPow(t, 4);
    case Ease::InOutQuart:
      return InOutPow(t, 4);
    case Ease::InQuint:
      return InPow(t, 5);
    case Ease::OutQuint:
      return OutPow(t, 5);
    case Ease::InOutQuint:
      return InOutPow(t, 5);
    case Ease::InExpo:
      // The formula alone leaves 2^-10 at t = 0; the early return above supplies the exact 0.
      return std::exp2(10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack:
      return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      // Each half is drawn at half height, so the larger factor keeps the default swing near 10 %.
      float c = s * 1.525f;
      if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
      float u = 2 * t - 2;
      return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    case Ease::InElastic: {
      constexpr float c = 2 * mathf::kPi / 3;
      return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
    }
    case Ease::OutElastic: {
      constexpr float c = 2 * mathf::kPi / 3;
      return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case Ease::InOutElastic: {
      // Both halves give 0.5 at t = 0.5, where the sine is at -1.
      constexpr float c = 2 * mathf::kPi / 4.5f;
      if (t < 0.5f) return -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2;
      return std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * c) / 2 + 1;
    }
    case Ease::InBounce:
      // OutBounce mirrored in both time and value.
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enum's names.
  return t;
}

}  // namespace engine
