// The ship's shapes: hull, mast, sail, flag, cannon, and the deck the crew walks on.
#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh/ShapeBuilders.h"
#include "engine/render/mesh/Shapes.h"
#include "game/render/GameShapeBuilders.h"

namespace game {
namespace shapes {

using engine::Color;
using engine::Mat4;
using engine::MeshBuilder;
using engine::MeshSource;
using engine::ProfilePoint;
using engine::Shade;
using engine::SlotColor;
using engine::Vec2;
using engine::Vec3;
using engine::shapes::Count;
namespace mathf = engine::mathf;

namespace {

Mat4 Translate(const Vec3& v) {
  return glm::translate(Mat4(1.0f), v);
}
// The lathe's axis (+y) laid along +x or +z.
Mat4 AlongX() {
  return glm::rotate(Mat4(1.0f), -0.5f * mathf::kPi, Vec3(0, 0, 1));
}
Mat4 AlongZ() {
  return glm::rotate(Mat4(1.0f), 0.5f * mathf::kPi, Vec3(1, 0, 0));
}

// Half-breadth at the deck along u in [-1 (transom), 1 (stem)]: full amidships, fining to a point
// at the stem (bluffer as `bow` grows) and to the transom's width astern.
float HalfBreadth(const MeshSource& s, float u) {
  const GameShapes& game = RegisterShapes();
  float half = s.size.x * 0.5f;
  if (u >= 0) return half * (1 - std::pow(std::min(u, 1.0f), 1.5f + 2.5f * s.Parameter(game.bow)));
  return half * (1 - (1 - s.Parameter(game.stern)) * std::pow(std::min(-u, 1.0f), 2.5f));
}

// The keel sweeps up towards the stem and a little under the counter.
float KeelHeight(const MeshSource& s, float u) {
  float d = s.size.y;
  if (u > 0.4f) return d * 0.45f * std::pow((u - 0.4f) / 0.6f, 2.0f);
  if (u < -0.6f) return d * 0.2f * std::pow((-u - 0.6f) / 0.4f, 2.0f);
  return 0;
}

float RailHeight(const MeshSource& s, float u) {
  return s.size.y * (1 + kHullBulwark + s.Parameter(RegisterShapes().sheer) * u * u);
}

}  // namespace

HullLayout LayOutHull(const MeshSource& s) {
  HullLayout h;
  h.length = s.size.z;
  h.beam = s.size.x;
  h.depth = s.size.y;
  h.stations = Count(s.segments, 6, 16);
  h.stations += h.stations % 2;  // a station amidships puts the full beam in the mesh
  h.bilgeRows = Count(s.rows, 1, 3);
  h.stripeBottom = h.depth * 0.88f;
  const int n = h.stations;
  const float halfLength = h.length * 0.5f;

  for (int j = 0; j <= n; ++j) {
    // Even stations abaft the middle; forward of it they close up towards the stem, where the
    // lines curve the most.
    float t = 2 * static_cast<float>(j) / static_cast<float>(n) - 1;
    float u = t <= 0 ? t : 1 - std::pow(1 - t, 1.5f);
    h.z.push_back(u * halfLength);
    h.halfWidth.push_back(j == n ? 0 : HalfBreadth(s, u));
    h.keel.push_back(KeelHeight(s, u));
    h.rail.push_back(RailHeight(s, u));
  }
  // The bulwarks' thickness: thin enough that the inside still has width at the last station.
  const float lastWidth = h.halfWidth[static_cast<size_t>(n - 1)];
  const float dz = h.z[static_cast<size_t>(n)] - h.z[static_cast<size_t>(n - 1)];
  h.wall = std::min({0.06f * h.beam, 0.45f * lastWidth, 0.45f * h.halfWidth[0], 0.3f * dz});
  auto inner = [&](float z, float halfWidth) {
    h.innerZ.push_back(z);
    h.innerHalfWidth.push_back(halfWidth);
    h.innerRail.push_back(RailHeight(s, z / halfLength));
  };
  float sternZ = h.z[0] + h.wall;
  inner(sternZ, HalfBreadth(s, sternZ / halfLength) - h.wall);
  for (int j = 1; j < n; ++j)
    inner(h.z[static_cast<size_t>(j)], h.halfWidth[static_cast<size_t>(j)] - h.wall);
  // Inside the stem the bulwarks meet about a wall's thickness behind the outer point.
  float back = std::min(h.wall * std::sqrt(lastWidth * lastWidth + dz * dz) / lastWidth, 0.7f * dz);
  inner(h.z[static_cast<size_t>(n)] - back, 0);
  return h;
}

void Hull(const MeshSource& s, MeshBuilder& b) {
  const HullLayout h = LayOutHull(s);
  const Color hull = SlotColor(s, 0), deck = SlotColor(s, 1), stripe = SlotColor(s, 2);
  const int n = h.stations, k = h.bilgeRows, rows = k + 2;
  const float d = h.depth;
  // Station j's section, row 0 the keel on the centre line to row `rows` the rail, starboard side.
  auto section = [&](int j, int r) {
    size_t sj = static_cast<size_t>(j);
    float w = h.halfWidth[sj], keel = h.keel[sj];
    if (r <= k) {
      float phi = 0.5f * mathf::kPi * static_cast<float>(r) / static_cast<float>(k);
      return Vec3(w * std::sin(phi), keel + (h.stripeBottom - keel) * (1 - std::cos(phi)), h.z[sj]);
    }
    return Vec3(w, r == k + 1 ? d : h.rail[sj], h.z[sj]);
  };
  auto innerRail = [&](int j) {
    size_t sj = static_cast<size_t>(j);
    return Vec3(h.innerHalfWidth[sj], h.innerRail[sj], h.innerZ[sj]);
  };
  auto deckEdge = [&](int j) {
    size_t sj = static_cast<size_t>(j);
    return Vec3(h.innerHalfWidth[sj], d, h.innerZ[sj]);
  };
  const Vec3 port(-1, 1, 1);

  for (float side : {1.0f, -1.0f}) {
    // The port side is the starboard side mirrored, so its winding turns round.
    b.SetMirrored(side < 0);
    Vec3 m = side > 0 ? Vec3(1) : port;
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < rows; ++r) {
        b.SetColor(r == k ? stripe : hull);
        Vec3 q[4] = {m * section(j, r), m * section(j, r + 1), m * section(j + 1, r + 1),
                     m * section(j + 1, r)};
        // Along the keel the split starts off the centre line: at the stem three of the corners
        // lie on it, and the other split would leave a fin in the middle plane.
        if (r == 0)
          b.Quad(q[1], q[2], q[3], q[0]);
        else
          b.Quad(q[0], q[1], q[2], q[3]);
      }
      Vec3 outer0 = m * section(j, rows), outer1 = m * section(j + 1, rows);
      b.SetColor(stripe);
      b.Quad(outer0, m * innerRail(j), m * innerRail(j + 1), outer1);
      b.SetColor(Shade(hull, 0.85f));
      b.Quad(m * innerRail(j), m * deckEdge(j), m * deckEdge(j + 1), m * innerRail(j + 1));
    }
  }
  b.SetMirrored(false);

  b.SetColor(deck);
  for (int j = 0; j < n; ++j)
    b.Quad(deckEdge(j), port * deckEdge(j), port * deckEdge(j + 1), deckEdge(j + 1));

  // The transom: its rail across, its inside down to the deck and its flat outer face.
  b.SetColor(stripe);
  b.Quad(section(0, rows), port * section(0, rows), port * innerRail(0), innerRail(0));
  b.SetColor(Shade(hull, 0.85f));
  b.Quad(innerRail(0), port * innerRail(0), port * deckEdge(0), deckEdge(0));
  b.SetColor(hull);
  std::vector<Vec3> transom;
  for (int r = rows; r >= 0; --r) transom.push_back(section(0, r));
  for (int r = 1; r <= rows; ++r) transom.push_back(port * section(0, r));
  b.Polygon(transom);
}

void Mast(const MeshSource& s, MeshBuilder& b) {
  const int sides = Count(s.segments, 3, 8);
  const int yards = Count(s.rows, 1, 2);
  const float height = s.size.y, poleRadius = s.size.z * 0.5f, yardRadius = poleRadius * 0.7f;
  const Color pole = SlotColor(s, 0), yard = SlotColor(s, 1);
  b.BeginPart("pole", Vec3(0));
  std::vector<ProfilePoint> profile{
      {0, 0, pole}, {poleRadius, 0, pole}, {poleRadius * 0.7f, height, Shade(pole, 0.9f)}, {0, height, pole}};
  b.Lathe(profile, sides, Mat4(1.0f));
  for (int i = 0; i < yards; ++i) {
    float f = yards == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(yards - 1);
    float y = height * (yards == 1 ? 0.75f : 0.4f + 0.5f * f);
    float half = s.size.x * 0.5f * (1 - 0.3f * f);
    b.BeginPart("yard" + std::to_string(i), Vec3(0, y, 0));
    std::vector<ProfilePoint> spar{{0, -half, yard},
                                   {yardRadius * 0.5f, -half, yard},
                                   {yardRadius, 0, yard},
                                   {yardRadius * 0.5f, half, yard},
                                   {0, half, yard}};
    b.Lathe(spar, sides, Translate({0, y, 0}) * AlongX());
  }
  b.EndPart();
}

void Sail(const MeshSource& s, MeshBuilder& b) {
  int across = Count(s.segments, 1, 8);
  int down = Count(s.rows, 1, across);
  float depth = s.Parameter(RegisterShapes().billow) * s.size.x;
  b.SetColor(SlotColor(s, 0));
  auto belly = [&](float u, float t) { return depth * 4 * u * (1 - u) * std::sin(mathf::kPi * t); };
  auto point = [&](float u, float t) { return Vec3((u - 0.5f) * s.size.x, -t * s.size.y, belly(u, t)); };
  auto aft = [&](float u, float t) {
    float dzdx = depth * 4 * (1 - 2 * u) * std::sin(mathf::kPi * t) / s.size.x;
    float dzdy = -depth * 4 * u * (1 - u) * mathf::kPi * std::cos(mathf::kPi * t) / s.size.y;
    return glm::normalize(Vec3(dzdx, dzdy, -1));
  };
  engine::shapes::SheetGrid(b, across, down, point, aft, false);
  if (s.twoSided) engine::shapes::SheetGrid(b, across, down, point, aft, true);
}

void Flag(const MeshSource& s, MeshBuilder& b) {
  int along = Count(s.segments, 1, 8);
  int down = Count(s.rows, 1, std::max(1, along / 3));
  float amplitude = s.Parameter(RegisterShapes().billow) * s.size.x;
  constexpr float kWaves = 2.5f * mathf::kPi;  // a wave and a quarter over the fly
  b.SetColor(SlotColor(s, 0));
  auto point = [&](float u, float t) {
    return Vec3(u * s.size.x, (0.5f - t) * s.size.y, amplitude * u * std::sin(kWaves * u));
  };
  auto aft = [&](float u, float) {
    float dzdx = amplitude * (std::sin(kWaves * u) + u * kWaves * std::cos(kWaves * u)) / s.size.x;
    return glm::normalize(Vec3(dzdx, 0, -1));
  };
  engine::shapes::SheetGrid(b, along, down, point, aft, false);
  if (s.twoSided) engine::shapes::SheetGrid(b, along, down, point, aft, true);
}

void Cannon(const MeshSource& s, MeshBuilder& b) {
  const int sides = Count(s.segments, 6, 12);
  const float w = s.size.x, h = s.size.y, l = s.size.z;
  const Color iron = SlotColor(s, 0), wood = SlotColor(s, 1), wheel = SlotColor(s, 2);
  const float bore = std::min(0.22f * h, 0.12f * l);  // the barrel's widest radius
  const float axis = h - bore;
  const float wheelRadius = std::min({0.28f * h, 0.18f * l, axis * 0.8f});
  const float wheelWidth = 0.16f * w;
  const float cheek = w * 0.5f - wheelWidth + 0.02f * w;

  b.BeginPart("carriage", Vec3(0));
  b.SetColor(wood);
  b.ChamferBox({-cheek, wheelRadius * 0.6f, -0.42f * l}, {cheek, axis - 0.4f * bore, 0.3f * l},
               0.15f * std::min(cheek, wheelRadius), Shade(wood, 0.8f));
  for (float x : {-1.0f, 1.0f})
    for (float z : {0.18f * l, -0.3f * l}) {
      std::vector<ProfilePoint> disc{{0, -wheelWidth * 0.5f, wheel},
                                     {wheelRadius, -wheelWidth * 0.5f, wheel},
                                     {wheelRadius, wheelWidth * 0.5f, Shade(wheel, 0.8f)},
                                     {0, wheelWidth * 0.5f, wheel}};
      b.Lathe(disc, sides, Translate({x * (w * 0.5f - wheelWidth * 0.5f), wheelRadius, z}) * AlongX());
    }

  b.BeginPart("barrel", Vec3(0, axis, 0));
  const Color dark = Shade(iron, 0.35f);
  // From the knob at the breech to the swell at the muzzle, then down the bore.
  std::vector<ProfilePoint> barrel{{0, -0.50f * l, iron},
                                   {0.45f * bore, -0.50f * l, iron},
                                   {0.45f * bore, -0.46f * l, iron},
                                   {bore, -0.42f * l, iron},
                                   {bore, -0.05f * l, Shade(iron, 1.15f)},
                                   {0.78f * bore, 0.40f * l, iron},
                                   {0.92f * bore, 0.42f * l, iron},
                                   {0.92f * bore, 0.50f * l, iron},
                                   {0.45f * bore, 0.50f * l, dark},
                                   {0.45f * bore, 0.40f * l, dark},
                                   {0, 0.40f * l, dark}};
  b.Lathe(barrel, sides, Translate({0, axis, 0}) * AlongZ());
  b.EndPart();
}

}  // namespace shapes

HullDeck DeckOf(const engine::MeshSource& hull) {
  HullDeck deck;
  if (hull.shape != RegisterShapes().hull) return deck;
  shapes::HullLayout h = shapes::LayOutHull(engine::InRange(hull));
  deck.height = h.depth;
  deck.sternZ = h.innerZ.front();
  deck.bowZ = h.innerZ.back();
  deck.wall = h.wall;
  for (size_t j = 0; j < h.innerZ.size(); ++j) deck.stations.push_back({h.innerZ[j], h.innerHalfWidth[j]});
  return deck;
}

float HullDeck::HalfWidthAt(float z) const {
  if (stations.empty() || z < sternZ || z > bowZ) return 0;
  for (size_t j = 0; j + 1 < stations.size(); ++j) {
    const engine::Vec2 &a = stations[j], &b = stations[j + 1];
    if (z <= b.x) return a.y + (b.y - a.y) * (z - a.x) / std::max(b.x - a.x, 1e-9f);
  }
  return stations.back().y;
}

bool HullDeck::Contains(const engine::Vec3& p, float margin) const {
  if (p.z < sternZ + margin || p.z > bowZ - margin) return false;
  return std::fabs(p.x) <= HalfWidthAt(p.z) - margin;
}

}  // namespace game
