/*
 * Turns a MeshSource into a mesh. BuildMesh finds the builder by the source's shape, brings the
 * source into range, lets the builder fill a MeshBuilder and cuts out one part if the source names
 * one. The primitives work in three ways: a box, a profile turned on a lathe and stretched to the
 * size, and a flat grid from SheetGrid. They do not check sizes themselves, so they count on the
 * copy InRange makes.
 */
#include "engine/render/mesh/Shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/mesh/ShapeBuilders.h"
#include "engine/render/mesh/ShapeRegistry.h"

namespace engine {

namespace {

constexpr float kMinSize = 0.001f;

}  // namespace

Color SlotColor(const MeshSource& source, size_t slot) {
  if (slot < source.colors.size()) return source.colors[slot];
  std::span<const Color> palette = ShapeRegistry::Get().Palette(source.shape);
  // A slot past the palette takes its last colour: with two defaults, slot 5 reads index 1. The
  // subtraction needs at least one colour, which Register enforces.
  return palette[std::min(slot, palette.size() - 1)];
}

MeshSource InRange(const MeshSource& source, bool warn) {
  MeshSource s = source;
  bool raised = false;
  // The test is a negated >= so that a NaN side is raised too.
  for (int a = 0; a < 3; ++a)
    if (!(s.size[a] >= kMinSize)) {
      s.size[a] = kMinSize;
      raised = true;
    }
  if (raised && warn)
    LogWarning(std::string("Mesh ") + ShapeName(source.shape) + ": size (" + std::to_string(source.size.x) +
               ", " + std::to_string(source.size.y) + ", " + std::to_string(source.size.z) +
               ") has a side below 1 mm; it is raised to 1 mm");
  const ShapeRegistry& registry = ShapeRegistry::Get();
  for (int slot = 0; slot < registry.parameterCount(); ++slot) {
    const ShapeParameter& p = *registry.Parameter(slot);
    // An unset slot reads as its default, and SetParameter drops a value equal to the default, so
    // this pass does not turn untouched slots into set ones.
    const float v = s.Parameter(slot);
    s.SetParameter(slot, std::isfinite(v) ? std::clamp(v, p.min, p.max) : p.min);
  }
  return s;
}

bool BuildMesh(const MeshSource& source, Mesh& out) {
  out = {};
  ShapeBuilder build = ShapeRegistry::Get().Builder(source.shape);
  if (!build) return false;
  MeshSource s = InRange(source, true);
  MeshBuilder b;
  build(s, b);
  Mesh whole = b.Finish();
  if (source.part.empty()) {
    out = std::move(whole);
    return true;
  }
  return ExtractPart(whole, source.part, out);
}

namespace shapes {

// The fallback is clamped as well. With min 3 and fallback 16, 0 gives 16, 2 gives 3 and 1000
// gives 256.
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
    // The poles get exactly 0 because sin(pi) in floats is not quite 0 and would miss the axis.
    // Minus cosine runs the profile from the bottom up.
    profile.push_back({i == 0 || i == rings ? 0.0f : std::sin(phi), -std::cos(phi), SlotColor(s, 0)});
  }
  b.Lathe(profile, around, Scale(s.size * 0.5f));
}

void Cylinder(const MeshSource& s, MeshBuilder& b) {
  auto profile = Profile({{0, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0, 0.5f}}, SlotColor(s, 0));
  // The profile has radius 1 and height 1, so x and z are halved to turn diameters into radii
  // while y is used whole.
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
  // Measured in x radii. Size (1, 2, 1) gives height 4, straight 1 and squash 1: the profile spans
  // -2 to 2 and scales to 2 high. Size (1, 0.5, 1) gives height 1, straight 0 and squash 0.5,
  // which scales to 0.5 high.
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
    // Without a straight part both caps meet at the equator, and the lower cap has already added
    // that ring.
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
  if (s.twoSided) SheetGrid(b, cx, cz, point, up, true);
}

void Quad(const MeshSource& s, MeshBuilder& b) {
  b.SetColor(SlotColor(s, 0));
  // Seen from -z with +x to the right; t runs down so that the quad faces -z.
  auto point = [&](float u, float t) { return Vec3((u - 0.5f) * s.size.x, (0.5f - t) * s.size.y, 0); };
  auto back = [](float, float) { return Vec3(0, 0, -1); };
  SheetGrid(b, 1, 1, point, back, false);
  if (s.twoSided) SheetGrid(b, 1, 1, point, back, true);
}

}  // namespace shapes
}  // namespace engine
