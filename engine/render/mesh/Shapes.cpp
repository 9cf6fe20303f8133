/*
 * Turns a mesh source into a finished mesh, and builds the simple solids and the cloth-like sheets
 * itself. BuildMesh picks a builder by shape, brings the sizes into range, lets the builder fill a
 * fresh MeshBuilder, then hands over the whole mesh or cuts out the named part. Round solids
 * describe half an outline and spin it with Lathe; sheets give SheetGrid a point function and a
 * normal function. Builders divide by the sizes, so they must get the output of Sanitised, but
 * they bring their segment and row counts into range themselves through Count.
 */
#include "engine/render/mesh/Shapes.h"

#include <array>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/mesh/ShapeBuilders.h"

namespace engine {

namespace {

// The floor for each side of a size. It is above zero because the capsule, sail and flag divide by
// their sides.
constexpr float kMinSize = 0.001f;

// Default colours by shape and slot: a palette that reads as a finished ship at sea.
std::span<const Color> DefaultPalette(MeshShape shape) {
  // The palettes are static because the returned span only points at them; a local array would be
  // gone by the time the caller reads it.
  static const std::array<Color, 1> body{Color(1, 1, 1)};
  static const std::array<Color, 3> hull{Color(0.36f, 0.21f, 0.12f), Color(0.80f, 0.62f, 0.40f),
                                         Color(0.90f, 0.74f, 0.30f)};
  static const std::array<Color, 2> mast{Color(0.55f, 0.37f, 0.20f), Color(0.47f, 0.31f, 0.17f)};
  static const std::array<Color, 1> sail{Color(0.96f, 0.93f, 0.84f)};
  static const std::array<Color, 3> cannon{Color(0.20f, 0.20f, 0.22f), Color(0.50f, 0.32f, 0.18f),
                                           Color(0.38f, 0.24f, 0.14f)};
  static const std::array<Color, 2> crate{Color(0.74f, 0.55f, 0.32f), Color(0.50f, 0.35f, 0.20f)};
  static const std::array<Color, 2> barrel{Color(0.62f, 0.42f, 0.23f), Color(0.30f, 0.30f, 0.32f)};
  static const std::array<Color, 2> coin{Color(1.00f, 0.80f, 0.20f), Color(0.85f, 0.62f, 0.12f)};
  static const std::array<Color, 3> island{Color(0.95f, 0.86f, 0.60f), Color(0.42f, 0.72f, 0.30f),
                                           Color(0.55f, 0.52f, 0.48f)};
  static const std::array<Color, 1> rock{Color(0.56f, 0.55f, 0.53f)};
  static const std::array<Color, 5> humanoid{Color(0.93f, 0.75f, 0.60f), Color(0.85f, 0.20f, 0.20f),
                                             Color(0.25f, 0.30f, 0.50f), Color(0.12f, 0.12f, 0.14f),
                                             Color(0.20f, 0.13f, 0.08f)};
  static const std::array<Color, 1> flag{Color(0.08f, 0.08f, 0.08f)};
  switch (shape) {
    case MeshShape::Hull:
      return hull;
    case MeshShape::Mast:
      return mast;
    case MeshShape::Sail:
      return sail;
    case MeshShape::Cannon:
      return cannon;
    case MeshShape::Crate:
      return crate;
    case MeshShape::Barrel:
      return barrel;
    case MeshShape::Coin:
      return coin;
    case MeshShape::Island:
      return island;
    case MeshShape::Rock:
      return rock;
    case MeshShape::Humanoid:
      return humanoid;
    case MeshShape::Flag:
      return flag;
    // Also taken by Asset, so the palette is never empty and SlotColor can subtract one from its
    // size.
    default:
      return body;
  }
}

using Builder = void (*)(const MeshSource&, MeshBuilder&);

// Null means there is nothing to build, for Asset or a value outside the enum; BuildMesh turns it
// into false.
Builder BuilderFor(MeshShape shape) {
  switch (shape) {
    case MeshShape::Asset:
      return nullptr;
    case MeshShape::Cube:
      return shapes::Cube;
    case MeshShape::Sphere:
      return shapes::Sphere;
    case MeshShape::Cylinder:
      return shapes::Cylinder;
    case MeshShape::Capsule:
      return shapes::Capsule;
    case MeshShape::Cone:
      return shapes::Cone;
    case MeshShape::Plane:
      return shapes::Plane;
    case MeshShape::Quad:
      return shapes::Quad;
    case MeshShape::Hull:
      return shapes::Hull;
    case MeshShape::Mast:
      return shapes::Mast;
    case MeshShape::Sail:
      return shapes::Sail;
    case MeshShape::Cannon:
      return shapes::Cannon;
    case MeshShape::Crate:
      return shapes::Crate;
    case MeshShape::Barrel:
      return shapes::Barrel;
    case MeshShape::Coin:
      return shapes::Coin;
    case MeshShape::Island:
      return shapes::Island;
    case MeshShape::Rock:
      return shapes::Rock;
    case MeshShape::Humanoid:
      return shapes::Humanoid;
    case MeshShape::Flag:
      return shapes::Flag;
  }
  return nullptr;
}

}  // namespace

// Colours are overridden slot by slot: a hull source with one colour uses it for slot 0 and still
// gets the default deck colour for slot 1. A slot past the palette repeats its last colour, so
// slot 7 of that hull gives the stripe.
Color SlotColor(const MeshSource& source, size_t slot) {
  if (slot < source.colors.size()) return source.colors[slot];
  std::span<const Color> palette = DefaultPalette(source.shape);
  return palette[std::min(slot, palette.size() - 1)];
}

bool BuildMesh(const MeshSource& source, Mesh& out) {
  // Cleared before anything can fail, so an Asset source doesn't leave the caller's old mesh in
  // place.
  out = {};
  Builder build = BuilderFor(source.shape);
  if (!build) return false;
  MeshSource s = shapes::Sanitised(source, true);
  MeshBuilder b;
  build(s, b);
  Mesh whole = b.Finish();
  if (source.part.empty()) {
    out = std::move(whole);
    return true;
  }
  // The shape is always built whole and the part taken from the result, so builders need no code
  // for building one piece alone.
  return ExtractPart(whole, source.part, out);
}

namespace shapes {

MeshSource Sanitised(const MeshSource& source, bool warn) {
  MeshSource s = source;
  bool raised = false;
  // Written as "not at least" rather than "less than" so that NaN, which fails every comparison,
  // is raised too.
  for (int a = 0; a < 3; ++a)
    if (!(s.size[a] >= kMinSize)) {
      s.size[a] = kMinSize;
      raised = true;
    }
  // The message prints the size as it was given, not the raised one. DeckOf passes false, so
  // asking for a deck adds no warning.
  if (raised && warn)
    LogWarning(std::string("Mesh ") + EnumName(source.shape) + ": size (" + std::to_string(source.size.x) +
               ", " + std::to_string(source.size.y) + ", " + std::to_string(source.size.z) +
               ") has a side below 1 mm; it is raised to 1 mm");
  // NaN would pass straight through clamp, so anything not finite becomes the low bound, even plus
  // infinity: a billow of 1.7 gives 1, an infinite one gives 0.
  auto unit = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
  s.sheer = unit(s.sheer, 0.0f, 2.0f);
  s.bow = unit(s.bow, 0.0f, 1.0f);
  // The low bound of 0.2 keeps some width at the transom, which the hull layout needs for its wall
  // thickness.
  s.stern = unit(s.stern, 0.2f, 1.0f);
  s.billow = unit(s.billow, 0.0f, 1.0f);
  return s;
}

// The fallback goes through the same clamp as a given value. With a minimum of 3 and a fallback of
// 16, 0 gives 16, 2 gives 3 and 1000 gives 256.
int Count(int value, int min, int fallback) {
  if (value <= 0) value = fallback;
  return std::clamp(value, min, kMaxCount);
}

namespace {

Mat4 Scale(const Vec3& s) {
  return glm::scale(Mat4(1.0f), s);
}

// Lathe profiles on the unit radius; the placement stretches them to the size.
std::vector<ProfilePoint> Profile(std::initializer_list<Vec2> points, const Color& c) {
  std::vector<ProfilePoint> out;
  for (const Vec2& p : points) out.push_back({p.x, p.y, c});
  return out;
}

// A grid of shared vertices over (s, t) in [0, 1]^2, facing where `normal` says; the quads run
// (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1), which faces the side the caller picked.
template <class PointFn, class NormalFn>
void SheetGrid(MeshBuilder& b, int cellsS, int cellsT, PointFn point, NormalFn normal, bool back) {
  // Indices start from the vertices already present, so a second sheet in the same builder refers
  // to its own.
  const uint32_t first = b.vertexCount();
  const uint32_t stride = static_cast<uint32_t>(cellsS + 1);
  for (int j = 0; j <= cellsT; ++j)
    for (int i = 0; i <= cellsS; ++i) {
      float s = static_cast<float>(i) / static_cast<float>(cellsS);
      float t = static_cast<float>(j) / static_cast<float>(cellsT);
      Vec3 n = normal(s, t);
      // The back face needs its own vertices because its normals are opposite. Its u is mirrored
      // so that an image reads the right way round from behind.
      b.Vertex(point(s, t), back ? -n : n, back ? Vec2(1 - s, 1 - t) : Vec2(s, 1 - t));
    }
  for (int j = 0; j < cellsT; ++j)
    for (int i = 0; i < cellsS; ++i) {
      // a and c are opposite corners of the cell. With 2 cells across and first at 0, the stride
      // is 3, so cell (1, 0) has a = 1 and c = 5, with 2 and 4 as the other corners. Both sides
      // split along a to c, the back with reversed winding, so the two faces coincide on a bent
      // sheet.
      uint32_t a = first + static_cast<uint32_t>(j) * stride + static_cast<uint32_t>(i);
      uint32_t c = a + stride + 1;
      if (back) {
        b.Triangle(a, c, a + 1);
        b.Triangle(a, a + stride, c);
      } else {
        b.Triangle(a, a + 1, c);
        b.Triangle(a, c, a + stride);
      }
    }
}

}  // namespace

void Cube(const MeshSource& s, MeshBuilder& b) {
  b.SetColor(SlotColor(s, 0));
  b.Box(-s.size * 0.5f, s.size * 0.5f);
}

void Sphere(const MeshSource& s, MeshBuilder& b) {
  int around = Count(s.segments, 3, 16);
  int rings = Count(s.rows, 2, std::max(2, around / 2));
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    float phi = mathf::kPi * static_cast<float>(i) / static_cast<float>(rings);
    // The outline climbs from the bottom pole to the top. The ends are set to exactly 0 because
    // the sine of a rounded pi is not quite zero and would leave the pole open.
    profile.push_back({i == 0 || i == rings ? 0.0f : std::sin(phi), -std::cos(phi), SlotColor(s, 0)});
  }
  b.Lathe(profile, around, Scale(s.size * 0.5f));
}

void Cylinder(const MeshSource& s, MeshBuilder& b) {
  // Starting and ending on the axis gives the cylinder both its caps. The radius is 1 but the
  // height is 1 in all, so only x and z are halved in the scale.
  auto profile = Profile({{0, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0, 0.5f}}, SlotColor(s, 0));
  b.Lathe(profile, Count(s.segments, 3, 16), Scale({s.size.x * 0.5f, s.size.y, s.size.z * 0.5f}));
}

void Cone(const MeshSource& s, MeshBuilder& b) {
  auto profile = Profile({{0, -0.5f}, {1, -0.5f}, {0, 0.5f}}, SlotColor(s, 0));
  b.Lathe(profile, Count(s.segments, 3, 16), Scale({s.size.x * 0.5f, s.size.y, s.size.z * 0.5f}));
}

void Capsule(const MeshSource& s, MeshBuilder& b) {
  int around = Count(s.segments, 3, 16);
  int rings = Count(s.rows, 1, std::max(2, around / 4));
  // On the unit radius; a capsule shorter than it is wide is squashed to fit.
  float height = s.size.y / (s.size.x * 0.5f);
  // Lengths here are in units of half the x width. A 1 wide, 2 high capsule has height 4, so
  // straight is 1 and the top lies at 2 units, or 1. A 2 wide, 1 high one has height 1, so
  // straight is 0 and squash 0.5 brings the top down to 0.5.
  float straight = std::max(0.0f, height * 0.5f - 1.0f);
  float squash = std::min(1.0f, height * 0.5f);
  std::vector<ProfilePoint> profile;
  const Color c = SlotColor(s, 0);
  for (int i = 0; i <= rings; ++i) {
    float phi = 0.5f * mathf::kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({i == 0 ? 0.0f : std::sin(phi), -straight - std::cos(phi), c});
  }
  for (int i = 0; i <= rings; ++i) {
    float phi = 0.5f * mathf::kPi * static_cast<float>(i) / static_cast<float>(rings);
    // Without a straight part both caps share the equator, and a second copy of that ring would
    // add a band of no height.
    if (i == 0 && straight == 0) continue;
    profile.push_back({i == rings ? 0.0f : std::cos(phi), straight + std::sin(phi), c});
  }
  b.Lathe(profile, around, Scale({s.size.x * 0.5f, s.size.x * 0.5f * squash, s.size.z * 0.5f}));
}

void Plane(const MeshSource& s, MeshBuilder& b) {
  int cx = Count(s.segments, 1, 16);
  int cz = Count(s.rows, 1, cx);
  b.SetColor(SlotColor(s, 0));
  // t runs along -z so that (s, t) quads face +y.
  auto point = [&](float u, float t) { return Vec3((u - 0.5f) * s.size.x, 0, (0.5f - t) * s.size.z); };
  auto up = [](float, float) { return Vec3(0, 1, 0); };
  SheetGrid(b, cx, cz, point, up, false);
  // The back sheet lies exactly on the front one, told apart only by winding and normals.
  if (s.twoSided) SheetGrid(b, cx, cz, point, up, true);
}

void Quad(const MeshSource& s, MeshBuilder& b) {
  b.SetColor(SlotColor(s, 0));
  // Seen from -z with +x to the right; t runs down so that the quad faces -z.
  auto point = [&](float u, float t) { return Vec3((u - 0.5f) * s.size.x, (0.5f - t) * s.size.y, 0); };
  auto aft = [](float, float) { return Vec3(0, 0, -1); };
  SheetGrid(b, 1, 1, point, aft, false);
  if (s.twoSided) SheetGrid(b, 1, 1, point, aft, true);
}

void Sail(const MeshSource& s, MeshBuilder& b) {
  int across = Count(s.segments, 1, 8);
  int down = Count(s.rows, 1, across);
  float depth = s.billow * s.size.x;
  b.SetColor(SlotColor(s, 0));
  // A parabola across and a half sine down, so all four edges stay at z = 0 and the middle reaches
  // the full depth. With a depth of 1, halfway down, z is 0.75 at u = 0.25 and 1 at u = 0.5.
  auto belly = [&](float u, float t) { return depth * 4 * u * (1 - u) * std::sin(mathf::kPi * t); };
  auto point = [&](float u, float t) { return Vec3((u - 0.5f) * s.size.x, -t * s.size.y, belly(u, t)); };
  // The normal is the slope of the belly in x and y with -1 for z, so it faces aft and can't have
  // zero length. dzdy is negated because y falls as t grows. A change to belly must be matched
  // here.
  auto aft = [&](float u, float t) {
    float dzdx = depth * 4 * (1 - 2 * u) * std::sin(mathf::kPi * t) / s.size.x;
    float dzdy = -depth * 4 * u * (1 - u) * mathf::kPi * std::cos(mathf::kPi * t) / s.size.y;
    return glm::normalize(Vec3(dzdx, dzdy, -1));
  };
  SheetGrid(b, across, down, point, aft, false);
  if (s.twoSided) SheetGrid(b, across, down, point, aft, true);
}

void Flag(const MeshSource& s, MeshBuilder& b) {
  int along = Count(s.segments, 1, 8);
  // A third as many rows as columns by default, since the flag bends only along its length: 8
  // columns give 2 rows.
  int down = Count(s.rows, 1, std::max(1, along / 3));
  float amplitude = s.billow * s.size.x;
  constexpr float kWaves = 2.5f * mathf::kPi;  // a wave and a quarter over the fly
  b.SetColor(SlotColor(s, 0));
  auto point = [&](float u, float t) {
    // The factor u holds the hoist still at z = 0 and lets the wave grow towards the free end,
    // where the sine is 1 and z equals the amplitude.
    return Vec3(u * s.size.x, (0.5f - t) * s.size.y, amplitude * u * std::sin(kWaves * u));
  };
  auto aft = [&](float u, float) {
    // The product rule applied to u times the sine, divided by the width to turn a slope in u into
    // one in x. The wave is the same at every height, so the normal has no y part.
    float dzdx = amplitude * (std::sin(kWaves * u) + u * kWaves * std::cos(kWaves * u)) / s.size.x;
    return glm::normalize(Vec3(dzdx, 0, -1));
  };
  SheetGrid(b, along, down, point, aft, false);
  if (s.twoSided) SheetGrid(b, along, down, point, aft, true);
}

}  // namespace shapes
}  // namespace engine
