// Maths shared by the engine and the game: vectors and rotations (GLM), colours,
// and the rotation conventions of the engine (y up, +z forward, Euler order Z, X, Y).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, each channel a float in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  friend bool operator==(const Color&, const Color&) = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

Color Lerp(const Color& a, const Color& b, float t);

namespace mathf {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

// Relative float equality, the tolerance the game's "approximately equal" tests use.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8);
}
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// Angle wrapped to [-180, 180).
float DeltaAngle(float current, float target);
}  // namespace mathf

// Rotation conventions.
Quat Euler(float x, float y, float z);  // degrees; applied z, then x, then y
inline Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
Vec3 EulerAngles(const Quat& q);  // degrees, each in [0, 360)
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose +z looks along `forward` with +y as close to `up` as possible.
// Safe when `forward` is zero (identity) or parallel to `up` (another up is chosen).
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
Quat Slerp(const Quat& a, const Quat& b, float t);
float Angle(const Quat& a, const Quat& b);  // degrees
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);

constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kRight{1, 0, 0};

}  // namespace engine
