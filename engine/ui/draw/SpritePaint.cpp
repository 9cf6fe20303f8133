/*
 * Computes shape distances and colours for one pixel at a time, with no state between calls. A
 * painter turns its point into a distance, passes that through Coverage or Mask, and can layer
 * colours with Over. The distance must be in pixels by then, because Coverage fades from 1 to 0
 * between -0.5 and 0.5.
 */
#include "engine/ui/draw/SpritePaint.h"

#include <algorithm>
#include <cmath>

namespace engine::ui::paint {

Color Hex(uint32_t rgb, float a) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

float Coverage(float d) {
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

Color Mask(float distance) {
  return {1, 1, 1, Coverage(distance)};
}

float Circle(Vec2 p, float r) {
  return glm::length(p) - r;
}

float RoundBox(Vec2 p, Vec2 half, float r) {
  // Measures to a box shrunk by r, then takes r off again to round the corners. At the centre of a
  // half size of 62 with r = 28 this gives -34 - 28 = -62.
  Vec2 q = glm::abs(p) - half + r;
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

float Polygon(Vec2 p, std::initializer_list<Vec2> points) {
  const Vec2* v = points.begin();
  const size_t n = points.size();
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Each edge crossed at the point's height, on one side of it, flips the sign, so an odd number
    // means inside. Pairing >= with < counts a vertex shared by two edges once.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float Star(Vec2 p, float outer, float inner) {
  Vec2 v[10];
  for (int i = 0; i < 10; ++i) {
    float a = mathf::kPi * 0.5f + static_cast<float>(i) * mathf::kPi / 5;
    float r = i % 2 == 0 ? outer : inner;
    v[i] = {std::cos(a) * r, std::sin(a) * r};
  }
  return Polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

float Heart(Vec2 p) {
  p.x = std::fabs(p.x);
  auto dot2 = [](Vec2 v) { return glm::dot(v, v); };
  // Beyond this line the nearest outline is the round lobe, a circle about (0.25, 0.75).
  if (p.y + p.x > 1) return std::sqrt(dot2(p - Vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4;
  float a = dot2(p - Vec2(0, 1)), b = dot2(p - 0.5f * std::max(p.x + p.y, 0.0f));
  return std::sqrt(std::min(a, b)) * (p.x - p.y > 0 ? 1.0f : -1.0f);
}

void Over(Color& dst, Color src, float coverage) {
  float sa = src.a * coverage;
  // Also keeps the divisor a above zero when both colours are transparent.
  if (sa <= 0) return;
  float a = sa + dst.a * (1 - sa);
  auto mix = [&](float s, float d) { return (s * sa + d * dst.a * (1 - sa)) / a; };
  dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

}  // namespace engine::ui::paint
