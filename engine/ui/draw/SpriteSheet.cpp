/*
 * Paints the UI's pictures with code and packs them into one RGBA atlas. Painters map a pixel
 * position, measured from the picture's centre with y up, to a colour: distance functions describe
 * the outlines, Coverage turns distance into opacity, and Over stacks layers from back to front.
 * Builtin runs the painters once, writes their colours into the cells of the atlas and records the
 * sprites with their uv ranges. Find and Get then look sprites up in that finished, constant
 * sheet.
 */
#include "engine/ui/draw/SpriteSheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>

namespace engine::ui {
namespace {

// 512 / 128 gives four cells per row and sixteen in all; a larger table of entries needs a larger
// sheet.
constexpr int kSheet = 512;
constexpr int kCell = 128;

Color Hex(uint32_t rgb, float a = 1) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

// Shapes as signed distances in pixels (negative inside), so every edge is smoothed by one pixel.
float Coverage(float d) {
  // Distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0, so the outline runs through the middle of
  // the soft edge.
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}
float Circle(Vec2 p, float r) {
  return glm::length(p) - r;
}
float RoundBox(Vec2 p, Vec2 half, float r) {
  // The half extents include the corner radius. With half 57 and r 9, the point (57, 0) gives q =
  // (9, -48) and a distance of 9 + 0 - 9 = 0, exactly on the edge.
  Vec2 q = glm::abs(p) - half + r;
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 pa = p - a, ba = b - a;
  // Clamping h to 0..1 rounds the ends off into caps. The two end points must differ, or this
  // divides zero by zero.
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}
// Any simple polygon, convex or not.
float Polygon(Vec2 p, std::initializer_list<Vec2> points) {
  const Vec2* v = points.begin();
  const size_t n = points.size();
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Tests whether this edge crosses the horizontal line through p on one particular side of it.
    // Each such crossing flips the sign, so an odd number leaves s at -1, meaning inside. The
    // distance stays squared until the single root at the end.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
float Star(Vec2 p, float outer, float inner) {
  Vec2 v[10];
  for (int i = 0; i < 10; ++i) {
    // Starts at 90 degrees and steps by 36, so an outer point faces straight up and outer and
    // inner corners alternate.
    float a = mathf::kPi * 0.5f + static_cast<float>(i) * mathf::kPi / 5;
    float r = i % 2 == 0 ? outer : inner;
    v[i] = {std::cos(a) * r, std::sin(a) * r};
  }
  return Polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}
// A heart 1 unit tall with its tip at the origin.
float Heart(Vec2 p) {
  p.x = std::fabs(p.x);
  auto dot2 = [](Vec2 v) { return glm::dot(v, v); };
  // Beyond the line x + y = 1 the outline is the round lobe; below it, the nearer of the notch at
  // (0, 1) and the diagonal x = y decides. Mirroring x first means just the right half has to be
  // described.
  if (p.y + p.x > 1) return std::sqrt(dot2(p - Vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4;
  float a = dot2(p - Vec2(0, 1)), b = dot2(p - 0.5f * std::max(p.x + p.y, 0.0f));
  return std::sqrt(std::min(a, b)) * (p.x - p.y > 0 ? 1.0f : -1.0f);
}

// Straight-alpha "over".
void Over(Color& dst, Color src, float coverage) {
  // Returning on zero opacity also keeps the division by a valid. White at coverage 0.5 over
  // opaque black gives sa = 0.5, a = 1 and a grey of 0.5.
  float sa = src.a * coverage;
  if (sa <= 0) return;
  float a = sa + dst.a * (1 - sa);
  auto mix = [&](float s, float d) { return (s * sa + d * dst.a * (1 - sa)) / a; };
  dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

using Painter = std::function<Color(Vec2)>;

Color Doubloon(Vec2 p) {
  Color c = Color::Clear();
  Over(c, Hex(0x7A4E0E), Coverage(Circle(p, 61)));
  Over(c, Hex(0xE3A82B), Coverage(Circle(p, 57)));
  Over(c, Lerp(Hex(0xE6A92C), Hex(0xFFD95A), 0.5f + p.y / 100), Coverage(Circle(p, 46)));
  // The absolute value turns a filled circle into its outline: subtracting 1.5 leaves a band 3
  // pixels wide centred on radius 46.
  Over(c, Hex(0xB27A18), Coverage(std::fabs(Circle(p, 46)) - 1.5f));
  Over(c, Hex(0x8A5A10), Coverage(Star(p - Vec2(2, -2), 27, 11)));
  Over(c, Hex(0xD89A22), Coverage(Star(p, 27, 11)));
  Over(c, Hex(0xFFFFFF, 0.55f), Coverage(Circle(p - Vec2(-24, 26), 8)));
  return c;
}

Color Goods(Vec2 p) {
  Color c = Color::Clear();
  Over(c, Hex(0x4A2C12), Coverage(RoundBox(p, {57, 57}, 9)));
  Over(c, Hex(0xA8672E), Coverage(RoundBox(p, {52, 52}, 6)));
  Over(c, Hex(0x6B4019), Coverage(RoundBox(p, {40, 40}, 1)));
  Over(c, Hex(0xC98A4B), Coverage(RoundBox(p, {38, 38}, 0)));
  for (float y : {-13.0f, 13.0f})
    Over(c, Hex(0x9C6533), Coverage(std::fabs(p.y - y) - 1.2f) * (std::fabs(p.x) < 38));
  Over(c, Hex(0x6B4019), Coverage(Segment(p, {-36, -36}, {36, 36}, 9)));
  Over(c, Hex(0xB57234), Coverage(Segment(p, {-36, -36}, {36, 36}, 7)));
  for (float x : {-46.0f, 46.0f})
    for (float y : {-46.0f, 46.0f}) Over(c, Hex(0x3A220E), Coverage(Circle(p - Vec2(x, y), 3)));
  return c;
}

// Colour stays white even where alpha is 0, so the tint applied when drawing sets the colour and
// filtering blends no dark fringe into the edge.
Color Shape(float distance) {
  return {1, 1, 1, Coverage(distance)};
}

Color Skull(Vec2 p) {
  // The min joins cranium and jaw; each max with a negated distance below cuts a hole, so the cuts
  // must follow the join.
  float d = std::min(Circle(p - Vec2(0, 12), 46), RoundBox(p - Vec2(0, -36), {27, 20}, 9));
  d = std::max(d, -Circle(p - Vec2(-18, 8), 13));
  d = std::max(d, -Circle(p - Vec2(18, 8), 13));
  d = std::max(d, -Polygon(p, {{0, -6}, {-7, -20}, {7, -20}}));
  for (float x : {-10.0f, 0.0f, 10.0f}) d = std::max(d, -Segment(p, {x, -58}, {x, -40}, 2));
  return Shape(d);
}

Color Glow(Vec2 p) {
  float t = 1 - std::clamp(glm::length(p) / 62, 0.0f, 1.0f);
  return {1, 1, 1, t * t};
}

struct Entry {
  const char* name;
  Vec2 size;
  Vec4 border;
  Painter paint;
};

}  // namespace

// Names are tried before numbers. The whole text must be the number and in range: "3" gives 3,
// while "3x" and "99" give -1.
int SpriteSheet::Find(std::string_view name) const {
  for (size_t i = 0; i < sprites_.size(); ++i)
    if (sprites_[i].name == name) return static_cast<int>(i);
  int index = -1;
  auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), index);
  if (err != std::errc() || end != name.data() + name.size() || !Get(index)) return -1;
  return index;
}

const Sprite* SpriteSheet::Get(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &sprites_[static_cast<size_t>(index)];
}

std::shared_ptr<const SpriteSheet> SpriteSheet::Builtin() {
  static const std::shared_ptr<const SpriteSheet> sheet = [] {
    // Borders of 32 enclose the rounded corners: the box ends 2 pixels from the picture's edge and
    // its radius is 28, so the curve is over after 30.
    const Vec4 none{0, 0, 0, 0}, corners{32, 32, 32, 32};
    // In the order of SpriteSheet::Index.
    const Entry entries[] = {
        {"doubloon", {128, 128}, none, Doubloon},
        {"goods", {128, 128}, none, Goods},
        {"white", {128, 128}, none, [](Vec2) { return Color::White(); }},
        {"rounded",
         {128, 128},
         corners,
         [](Vec2 p) {
           return Shape(RoundBox(p, {62, 62}, 28));
         }},
        {"pill",
         {128, 64},
         corners,
         [](Vec2 p) {
           return Shape(RoundBox(p, {62, 30}, 30));
         }},
        {"circle", {128, 128}, none, [](Vec2 p) { return Shape(Circle(p, 62)); }},
        {"ring", {128, 128}, none, [](Vec2 p) { return Shape(std::fabs(Circle(p, 54)) - 8); }},
        {"arrow",
         {128, 128},
         none,
         [](Vec2 p) {
           return Shape(
               Polygon(p, {{0, 60}, {-46, 12}, {-18, 12}, {-18, -58}, {18, -58}, {18, 12}, {46, 12}}));
         }},
        {"heart", {128, 128}, none, [](Vec2 p) { return Shape(Heart(p / 100.0f + Vec2(0, 0.5f)) * 100); }},
        {"skull", {128, 128}, none, Skull},
        {"star", {128, 128}, none, [](Vec2 p) { return Shape(Star(p - Vec2(0, -4), 62, 26)); }},
        {"glow", {128, 128}, none, Glow},
    };

    auto out = std::make_shared<SpriteSheet>();
    out->image_.width = out->image_.height = kSheet;
    out->image_.rgba.assign(static_cast<size_t>(kSheet) * kSheet * 4, 0);
    constexpr int kPerRow = kSheet / kCell;
    int cell = 0;
    for (const Entry& e : entries) {
      // Row 0 of the sheet is the bottom of the picture, so v grows upwards like the screen's y.
      const int x0 = (cell % kPerRow) * kCell;
      // Centres shorter pictures in their cell. The pill is entry 4, so it sits in column 0 of row
      // 1 and starts at y = 128 + (128 - 64) / 2 = 160.
      const int y0 = (cell / kPerRow) * kCell + (kCell - static_cast<int>(e.size.y)) / 2;
      const int w = static_cast<int>(e.size.x), h = static_cast<int>(e.size.y);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Samples at pixel centres, so a width of 128 runs from -63.5 to 63.5 and symmetric
          // shapes come out symmetric.
          Vec2 p{x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f};
          Color c = e.paint(p);
          uint8_t* px =
              &out->image_.rgba[(static_cast<size_t>(y0 + y) * kSheet + static_cast<size_t>(x0 + x)) * 4];
          auto byte = [](float v) {
            return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
          };
          px[0] = byte(c.r);
          px[1] = byte(c.g);
          px[2] = byte(c.b);
          px[3] = byte(c.a);
        }
      Sprite s;
      s.name = e.name;
      s.size = e.size;
      s.border = e.border;
      // Half a texel in, so filtering at a sprite's edge never reaches its neighbour.
      s.uvMin = {(x0 + 0.5f) / kSheet, (y0 + 0.5f) / kSheet};
      // For the first cell, u runs from 0.5 / 512 to 127.5 / 512.
      s.uvMax = {(x0 + w - 0.5f) / kSheet, (y0 + h - 0.5f) / kSheet};
      out->sprites_.push_back(std::move(s));
      ++cell;
    }
    return std::shared_ptr<const SpriteSheet>(out);
  }();
  return sheet;
}

}  // namespace engine::ui
