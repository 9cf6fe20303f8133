/*
 * Builds rotations from angles or directions, reads angles back, and moves vectors, colours and
 * rotations by limited steps. Euler and EulerAngles are a pair: the matrix elements read by the
 * second follow from the y * x * z product in the first, so they must change together.
 */
#include "engine/core/Math.h"

namespace engine {

Color Lerp(const Color& a, const Color& b, float t) {
  t = mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float mathf::DeltaAngle(float current, float target) {
  // fmod leaves a value in (-360, 360), so one correction is enough: from 350 to 10 gives -340,
  // then 20.
  float d = std::fmod(target - current, 360.0f);
  if (d < -180.0f) d += 360.0f;
  if (d >= 180.0f) d -= 360.0f;
  return d;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-12f) return Quat(1, 0, 0, 0);
  return glm::angleAxis(degrees * mathf::kDeg2Rad, axis / len);
}

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

namespace {
float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0) d += 360.0f;
  // Adding 360 to a tiny negative can round to 360 itself; values this close read as 0.
  if (d >= 360.0f - 1e-4f) d = 0;
  return d;
}
}  // namespace

Vec3 EulerAngles(const Quat& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: element (row r, column c) is m[c][r].
  float m12 = m[2][1];
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near x = plus or minus 90 degrees, y and z turn about the same axis and can't be told apart,
  // so z is set to 0 and y takes the whole turn.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(x * mathf::kRad2Deg), Wrap360(y * mathf::kRad2Deg), Wrap360(z * mathf::kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-9f) return Quat(1, 0, 0, 0);
  Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along `up`: any perpendicular will do; pick one that is stable.
    Vec3 alt = std::fabs(f.z) < 0.9f ? kForward : kRight;
    r = glm::cross(alt, f);
    // With +y as `up`, looking straight up and straight down then share the same right vector,
    // (-1, 0, 0).
    if (f.y < 0) r = -r;
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, mathf::Clamp01(t)); }

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  // Under about 0.16 degrees the result is exactly 0, which RotateTowards tests before dividing.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * mathf::kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  float len = glm::length(v);
  if (len <= maxLength || len == 0.0f) return v;
  return v * (maxLength / len);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * mathf::Clamp01(t); }

}  // namespace engine
