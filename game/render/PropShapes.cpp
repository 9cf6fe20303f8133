// Props and the world: crate, barrel, coin, island, rock and the crew's figure.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Random.h"
#include "engine/render/mesh/ShapeBuilders.h"
#include "engine/render/mesh/Shapes.h"
#include "game/render/GameShapeBuilders.h"

namespace game::shapes {

using engine::Color;
using engine::Mat4;
using engine::MeshBuilder;
using engine::MeshSource;
using engine::ProfilePoint;
using engine::Rng;
using engine::Shade;
using engine::SlotColor;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::shapes::Count;
namespace mathf = engine::mathf;

namespace {

Mat4 Scale(const Vec3& s) {
  return glm::scale(Mat4(1.0f), s);
}

}  // namespace

void Crate(const MeshSource& s, MeshBuilder& b) {
  Vec3 half(s.size.x * 0.5f, 0, s.size.z * 0.5f);
  b.SetColor(SlotColor(s, 0));
  // The chamfer follows the shortest side so it fits a flat or narrow crate too: a 2 x 1 x 3 box
  // gets 0.1.
  float frame = 0.1f * std::min({s.size.x, s.size.y, s.size.z});
  b.ChamferBox({-half.x, 0, -half.z}, {half.x, s.size.y, half.z}, frame, SlotColor(s, 1));
}

void Barrel(const MeshSource& s, MeshBuilder& b) {
  const Color staves = SlotColor(s, 0), hoops = SlotColor(s, 1), head = Shade(staves, 0.85f);
  // Unit radius at the belly, unit height; the ends are 0.8 wide and the hoops stand proud.
  auto r = [](float y) { return 0.8f + 0.2f * std::sin(mathf::kPi * y); };
  std::vector<ProfilePoint> profile{{0, 0, head}, {r(0), 0, staves}};
  // The hoops cover heights 0.10 to 0.16 and 0.84 to 0.90, mirror images about the middle. Each
  // takes its radius from its wider edge, since the staves slope beneath it: for the lower one
  // max(0.862, 0.896) * 1.03 is about 0.923, which clears both edges.
  for (float lo : {0.1f, 0.84f}) {
    float hi = lo + 0.06f;
    float hoop = std::max(r(lo), r(hi)) * 1.03f;
    profile.push_back({r(lo), lo, hoops});
    profile.push_back({hoop, lo, hoops});
    profile.push_back({hoop, hi, hoops});
    profile.push_back({r(hi), hi, staves});
    // The belly point goes in after the lower hoop only, which keeps the profile climbing. Without
    // it the staves would run straight from hoop to hoop and the barrel would never reach its full
    // radius of 1.
    if (lo < 0.5f) profile.push_back({r(0.5f), 0.5f, staves});
  }
  profile.push_back({r(1), 1, head});
  profile.push_back({0, 1, head});
  b.Lathe(profile, Count(s.segments, 3, 12), Scale({s.size.x * 0.5f, s.size.y, s.size.z * 0.5f}));
}

void Coin(const MeshSource& s, MeshBuilder& b) {
  const Color face = SlotColor(s, 0), rim = SlotColor(s, 1);
  // Unit radius and thickness: the faces sink a fifth of the thickness inside the raised rim.
  std::vector<ProfilePoint> profile{{0, -0.3f, face},   {0.8f, -0.3f, rim}, {0.84f, -0.5f, rim},
                                    {1, -0.5f, rim},    {1, 0.5f, rim},     {0.84f, 0.5f, rim},
                                    {0.8f, 0.3f, face}, {0, 0.3f, face}};
  // The profile is already centred on y = 0, so scaling alone leaves the coin centred; x and z are
  // halved because the profile's radius is 1, not its diameter.
  b.Lathe(profile, Count(s.segments, 3, 16), Scale({s.size.x * 0.5f, s.size.y, s.size.z * 0.5f}));
}

void Island(const MeshSource& s, MeshBuilder& b) {
  const int around = Count(s.segments, 5, 16);
  const int rings = Count(s.rows, 2, 5);
  const Color sand = SlotColor(s, 0), grass = SlotColor(s, 1), rock = SlotColor(s, 2);
  const float rx = s.size.x * 0.5f, rz = s.size.z * 0.5f, height = s.size.y;
  const float step = 2 * mathf::kPi / static_cast<float>(around);
  Rng rng(static_cast<uint32_t>(s.seed));
  // Tints draw from a stream of their own, so a change in how many draws the colours take leaves
  // the terrain of a given seed as it was.
  Rng tint(static_cast<uint32_t>(s.seed) ^ 0x9E3779B9u);

  // The shore: a radius per spoke, smoothed so the coast wobbles rather than zigzags; the
  // farthest spoke is exactly the island's radius.
  std::vector<float> raw(static_cast<size_t>(around)), shore(static_cast<size_t>(around));
  for (float& r : raw) r = 1 - 0.28f * rng.Next01();
  float widest = 0;
  for (int k = 0; k < around; ++k) {
    auto at = [&](int i) { return raw[static_cast<size_t>((i + around) % around)]; };
    // The weights add up to 1 and the neighbours wrap round the ring. A spoke of 0.72 between two
    // of 1 becomes 0.36 + 0.5 = 0.86.
    shore[static_cast<size_t>(k)] = 0.5f * at(k) + 0.25f * (at(k - 1) + at(k + 1));
    widest = std::max(widest, shore[static_cast<size_t>(k)]);
  }
  for (float& r : shore) r /= widest;
  const Vec2 peak = rng.InsideUnitCircle() * 0.2f;

  // Rings from the shore (q = 0) up to the peak (q = rings), like a lathe's profile.
  std::vector<Vec3> grid(static_cast<size_t>((rings + 1) * around));
  // Taking k modulo `around` lets the loops below ask for spoke k + 1 on the last spoke and get
  // spoke 0, which closes the ring without a seam.
  auto at = [&](int q, int k) -> Vec3& { return grid[static_cast<size_t>(q * around + (k % around))]; };
  for (int q = 0; q <= rings; ++q) {
    float rho = 1 - static_cast<float>(q) / static_cast<float>(rings);
    for (int k = 0; k < around; ++k) {
      // The last ring is a single point repeated for each spoke, so the faces below need no
      // special case for the top.
      if (q == rings) {
        at(q, k) = {peak.x * rx, height, peak.y * rz};
        continue;
      }
      float angle = step * static_cast<float>(k);
      float radius = shore[static_cast<size_t>(k)];
      float y = 0;
      // The shore ring gets no jitter: it has to stay at y = 0 and on the radii scaled above,
      // where the bottom meets it.
      if (q > 0) {
        // The shift is at most a quarter of a step either way, so neighbouring spokes cannot
        // change places and fold the surface.
        angle += (rng.Next01() - 0.5f) * 0.5f * step;
        radius *= 1 - 0.06f * rng.Next01();
        // Height is 0 at the shore (rho = 1) and full at the peak (rho = 0). With five rings the
        // first one inland has rho = 0.8, and cos(72 degrees)^1.4 puts it at about 0.19 of the
        // height before the random cut of up to 15%.
        y = height * std::pow(std::cos(rho * 0.5f * mathf::kPi), 1.4f) * (1 - 0.15f * rng.Next01());
      }
      // The ring's centre slides from the origin to the peak as rho falls, so an off-centre peak
      // leans the slopes and leaves the coast in place.
      Vec2 p = peak * (1 - rho) + Vec2(std::cos(angle), std::sin(angle)) * radius * rho;
      at(q, k) = {p.x * rx, y, p.y * rz};
    }
  }

  auto facet = [&](const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    Vec3 n = glm::cross(p1 - p0, p2 - p0);
    float len = glm::length(n);
    // In the top ring p10 and p11 are both the peak, so one facet of each pair has no area;
    // counting it as level avoids dividing by zero.
    float up = len > 0 ? n.y / len : 1;
    float y = (p0.y + p1.y + p2.y) / 3;
    // Height is tested first, so a low facet is sand however steep it is. Above that, an up of
    // less than 0.6 means a slope steeper than about 53 degrees, which shows rock.
    const Color& base = y < 0.22f * height ? sand : (up < 0.6f ? rock : grass);
    b.SetColor(Shade(base, 0.94f + 0.12f * tint.Next01()));
    b.Tri(p0, p1, p2);
  };
  for (int q = 0; q < rings; ++q)
    for (int k = 0; k < around; ++k) {
      const Vec3 &p00 = at(q, k), &p10 = at(q + 1, k), &p11 = at(q + 1, k + 1), &p01 = at(q, k + 1);
      facet(p00, p10, p11);
      facet(p00, p11, p01);
    }
  b.SetColor(Shade(sand, 0.7f));
  // A fan from the origin covers the bottom because the shore has one radius per spoke; this
  // winding faces it down.
  for (int k = 0; k < around; ++k) b.Tri(Vec3(0), at(0, k), at(0, k + 1));
}

void Rock(const MeshSource& s, MeshBuilder& b) {
  const float g = 1.61803399f;
  std::vector<Vec3> v{{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                      {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
  std::vector<std::array<uint32_t, 3>> faces{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // The icosahedron is convex about the origin: any face seen from inside is turned round.
  for (auto& f : faces)
    if (glm::dot(glm::cross(v[f[1]] - v[f[0]], v[f[2]] - v[f[0]]), v[f[0]]) < 0) std::swap(f[1], f[2]);
  // Each level turns one face into four: 20 become 80, then 320, and 1280 at the cap of three.
  const int subdivisions = std::min(Count(s.rows, 1, 1), 3);
  for (int level = 0; level < subdivisions; ++level) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    auto middle = [&](uint32_t a, uint32_t c) {
      // The ordered pair gives an edge the same key from both of its faces, so they share one
      // middle vertex. Two separate vertices would get different lumps later and open a crack.
      auto key = std::minmax(a, c);
      auto [it, added] = middles.emplace(key, static_cast<uint32_t>(v.size()));
      if (added) v.push_back(glm::normalize(v[a] + v[c]) * glm::length(v[a]));
      return it->second;
    };
    std::vector<std::array<uint32_t, 3>> finer;
    for (const auto& f : faces) {
      uint32_t ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
      // The three corner faces and the middle one keep their parent's winding, so the turning done
      // above still holds after each level.
      finer.push_back({f[0], ab, ca});
      finer.push_back({ab, f[1], bc});
      finer.push_back({ca, bc, f[2]});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  // Lumps on every corner, then the whole stretched to fill its box with the base on y = 0.
  Rng rng(static_cast<uint32_t>(s.seed));
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (Vec3& p : v) {
    // Radii fall between 0.8 and 1.2. The draws go vertex by vertex and the face tints continue
    // the same stream, so another subdivision count gives another rock for the same seed.
    p = glm::normalize(p) * (1 + 0.2f * (2 * rng.Next01() - 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Vec3 span = glm::max(hi - lo, Vec3(1e-6f));
  for (Vec3& p : v) {
    // f runs from 0 to 1 across the lumpy bounds, so the rock touches its box on each side
    // whatever the lumps were.
    Vec3 f = (p - lo) / span;
    p = {(f.x - 0.5f) * s.size.x, f.y * s.size.y, (f.z - 0.5f) * s.size.z};
  }
  const Color stone = SlotColor(s, 0);
  for (const auto& f : faces) {
    b.SetColor(Shade(stone, 0.88f + 0.2f * rng.Next01()));
    b.Tri(v[f[0]], v[f[1]], v[f[2]]);
  }
}

void Humanoid(const MeshSource& s, MeshBuilder& b) {
  const float h = s.size.y;
  // Height scales the width and depth as well: a size of (1, 1.8, 1) enlarges the figure evenly,
  // and x = 1.2 then makes it a fifth broader.
  const Mat4 place = Scale({h * s.size.x, h, h * s.size.z});
  // Pivots go through the same matrix as the vertices, so the joints stay in place at any height
  // or build.
  auto at = [&](const Vec3& natural) { return Vec3(place * Vec4(natural, 1)); };
  const Color skin = SlotColor(s, 0), shirt = SlotColor(s, 1), pants = SlotColor(s, 2), hat = SlotColor(s, 3),
              boots = SlotColor(s, 4);
  const Color eyes(0.08f, 0.06f, 0.06f);
  // Proportions for a figure one unit tall. Pieces that meet overlap a little instead of
  // touching face to face, so no two faces lie in one plane.
  auto box = [&](const Color& c, const Vec3& lo, const Vec3& hi, float chamfer = 0) {
    b.SetColor(c);
    b.ChamferBox(lo, hi, chamfer, Shade(c, 0.9f), place);
  };

  b.BeginPart("torso", at({0, 0.46f, 0}));
  box(shirt, {-0.16f, 0.43f, -0.09f}, {0.16f, 0.755f, 0.09f}, 0.015f);
  // A belt in the boots' colour, standing 0.003 to 0.004 proud of the shirt so that it hides the
  // cloth behind it.
  box(boots, {-0.163f, 0.44f, -0.094f}, {0.163f, 0.485f, 0.094f});

  b.BeginPart("head", at({0, 0.75f, 0}));
  box(skin, {-0.1f, 0.74f, -0.095f}, {0.1f, 0.94f, 0.095f}, 0.02f);
  for (float side : {-1.0f, 1.0f}) {
    float x0 = side * 0.03f, x1 = side * 0.06f;
    // On the left side x0 is -0.03 and x1 is -0.06, so min and max put the box's corners back in
    // order. The eyes start inside the head and stand 0.005 out of its face.
    box(eyes, {std::min(x0, x1), 0.84f, 0.085f}, {std::max(x0, x1), 0.875f, 0.1f});
  }

  b.BeginPart("hat", at({0, 0.935f, 0}));
  // A three-cornered brim with a corner to the front, under a round crown.
  std::vector<ProfilePoint> brim{
      {0, 0.915f, hat}, {0.16f, 0.915f, hat}, {0.16f, 0.935f, hat}, {0, 0.935f, hat}};
  // Three sides make the brim a triangle, and the quarter turn brings one corner to the front.
  b.Lathe(brim, 3, place, 0.5f * mathf::kPi);
  std::vector<ProfilePoint> crown{
      {0, 0.92f, hat}, {0.105f, 0.92f, hat}, {0.085f, 1.0f, Shade(hat, 1.2f)}, {0, 1.0f, hat}};
  b.Lathe(crown, Count(s.segments, 3, 16), place);

  for (float side : {-1.0f, 1.0f}) {
    b.BeginPart(side < 0 ? "armL" : "armR", at({side * 0.21f, 0.715f, 0}));
    // Mirrors a range given for the right side and keeps it in ascending order: for the left arm
    // 0.165 to 0.255 becomes -0.255 to -0.165.
    auto span = [&](float a, float c) {
      return std::pair(std::min(side * a, side * c), std::max(side * a, side * c));
    };
    auto [s0, s1] = span(0.165f, 0.255f);
    box(shirt, {s0, 0.47f, -0.05f}, {s1, 0.74f, 0.05f}, 0.01f);
    auto [h0, h1] = span(0.172f, 0.248f);
    // The hand is slimmer than the sleeve and reaches 0.01 up into it, which hides the joint.
    box(skin, {h0, 0.39f, -0.042f}, {h1, 0.48f, 0.042f});
  }
  for (float side : {-1.0f, 1.0f}) {
    // The legs turn at the torso's own pivot height of 0.46, while the shirt reaches down to 0.43
    // and covers their tops.
    b.BeginPart(side < 0 ? "legL" : "legR", at({side * 0.077f, 0.46f, 0}));
    auto span = [&](float a, float c) {
      return std::pair(std::min(side * a, side * c), std::max(side * a, side * c));
    };
    auto [p0, p1] = span(0.012f, 0.142f);
    box(pants, {p0, 0.07f, -0.065f}, {p1, 0.46f, 0.065f});
    auto [b0, b1] = span(0.006f, 0.148f);
    box(boots, {b0, 0, -0.075f}, {b1, 0.1f, 0.09f}, 0.01f);
  }
  b.EndPart();
}

}  // namespace game::shapes
