// Built meshes: winding against normals, closed surfaces facing out, bounds against the
// parameters, the hull's walkable deck, parts and their pivots, seeds and the mesh cache.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/render/mesh/Shapes.h"

using namespace engine;

// Found by argument lookup when a parameterised test names its case.
namespace engine {
// Prints only the shape and the three sizes, so sources that differ in segments, rows, seed or
// colours look the same in a failure message.
void PrintTo(const MeshSource& s, std::ostream* os) {
  *os << EnumName(s.shape) << " " << s.size.x << " x " << s.size.y << " x " << s.size.z;
}
}  // namespace engine

namespace {

using DVec3 = glm::dvec3;

// Fields without an argument here keep the defaults of MeshSource, so tests that depend on sheer,
// billow, part or the like set them on the returned copy.
MeshSource Source(MeshShape shape, Vec3 size, int segments = 16, int rows = 0) {
  MeshSource s;
  s.shape = shape;
  s.size = size;
  s.segments = segments;
  s.rows = rows;
  return s;
}

// Calls BuildMesh directly, so no mesh here is shared through MeshLibrary. The check is EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failed build the test
// goes on with whatever is in m.
Mesh Build(const MeshSource& s) {
  Mesh m;
  EXPECT_TRUE(BuildMesh(s, m)) << EnumName(s.shape);
  return m;
}

// Keeps the corners in double, so the tiny offsets and tolerances used below are not lost to float
// rounding, and the vertex indices, so a test can look up the stored normals.
struct Triangle {
  DVec3 a, b, c;
  uint32_t i, j, k;
  // Not unit length: its length is twice the area, and it is zero for a collapsed triangle.
  // Corners (0,0,0), (0,0,1), (1,0,0) give (0,1,0), so counter-clockwise seen from above means
  // facing up.
  DVec3 Normal() const { return glm::cross(b - a, c - a); }
};

std::vector<Triangle> Triangles(const Mesh& m) {
  std::vector<Triangle> out;
  // Adding 2 on the left avoids the unsigned wrap that indexCount() - 2 would give on an empty
  // mesh, and leaves out an incomplete last triple.
  for (size_t t = 0; t + 2 < m.indexCount(); t += 3) {
    uint32_t i = m.Index(t), j = m.Index(t + 1), k = m.Index(t + 2);
    out.push_back({DVec3(m.positions[i]), DVec3(m.positions[j]), DVec3(m.positions[k]), i, j, k});
  }
  return out;
}

// A length that grows with the mesh, so one relative tolerance serves a coin as well as an island.
double Diagonal(const Mesh& m) {
  return glm::length(DVec3(m.bounds.size));
}

// How many times the closed surfaces wind around `p`: 1 inside one outward-facing solid, 0 outside.
double WindingNumber(const std::vector<Triangle>& tris, const DVec3& p) {
  double total = 0;
  for (const Triangle& t : tris) {
    DVec3 a = t.a - p, b = t.b - p, c = t.c - p;
    // Each triangle adds the signed solid angle it covers as seen from p, worked out from its
    // three corners relative to p. num / den is the tangent of half that angle.
    double la = glm::length(a), lb = glm::length(b), lc = glm::length(c);
    // Positive when p lies behind the face, that is on the side its normal points away from, so an
    // outward-facing solid adds up to a positive total around a point inside it.
    double num = glm::dot(a, glm::cross(b, c));
    double den = la * lb * lc + glm::dot(a, b) * lc + glm::dot(a, c) * lb + glm::dot(b, c) * la;
    // atan2 rather than atan, because den turns negative once the triangle covers a solid angle
    // above pi, and the quadrant would be lost in a plain quotient.
    total += 2 * std::atan2(num, den);
  }
  // A whole sphere is 4 pi, so a point enclosed once gives 1, one inside two overlapping pieces
  // gives 2, and one outside gives 0.
  return total / (4 * mathf::kPi);
}

// The highest point where a vertical line through (x, z) meets the mesh, and the normal there.
std::optional<std::pair<double, DVec3>> TopHit(const std::vector<Triangle>& tris, double x, double z) {
  // Stays empty when no triangle lies over the point, which callers must check before they read
  // it.
  std::optional<std::pair<double, DVec3>> best;
  for (const Triangle& t : tris) {
    // Barycentric test in the xz plane.
    double d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
    // d is twice the signed area of the triangle seen from above. Vertical faces project to a line
    // and would divide by zero, so walls never count as hits.
    if (std::fabs(d) < 1e-12) continue;
    double l1 = ((t.b.z - t.c.z) * (x - t.c.x) + (t.c.x - t.b.x) * (z - t.c.z)) / d;
    double l2 = ((t.c.z - t.a.z) * (x - t.c.x) + (t.a.x - t.c.x) * (z - t.c.z)) / d;
    double l3 = 1 - l1 - l2;
    // A zero weight passes, so a point exactly on a shared edge is hit by both neighbours instead
    // of slipping between them.
    if (l1 < 0 || l2 < 0 || l3 < 0) continue;
    double y = l1 * t.a.y + l2 * t.b.y + l3 * t.c.y;
    // The normal comes from the winding, not from the stored vertex normals, so a face wound the
    // wrong way shows up here as pointing down.
    if (!best || y > best->first) best = {{y, glm::normalize(t.Normal())}};
  }
  return best;
}

// One row of the shape table. Bounds are in the mesh's own space, and a zero in checked leaves
// that axis out of the bounds test.
struct ShapeCase {
  const char* name;
  MeshSource source;
  bool closed;    // a set of closed surfaces (else a sheet)
  Vec3 min, max;  // expected bounds
  Vec3 checked;   // 1 on the axes whose bounds follow from the parameters alone
};

// Takes and returns a copy, so it can wrap a temporary from Source. Billow scales with the sheet's
// width: the table's sail is 4 wide with billow 0.12 and reaches z = 4 * 0.12 = 0.48.
MeshSource WithBillow(MeshSource s, float billow, bool twoSided) {
  s.billow = billow;
  s.twoSided = twoSided;
  return s;
}

MeshSource Seeded(MeshSource s, int seed) {
  s.seed = seed;
  return s;
}

// The one table behind both shape suites. The names end up in test names, so they have to be
// unique and made of letters, digits or underscores.
std::vector<ShapeCase> Cases() {
  // Masks for ShapeCase::checked. The island checks only y: its shore touches the ellipse
  // somewhere, but not necessarily at the ends of the x or z axis.
  const Vec3 all(1), xy(1, 1, 0), y(0, 1, 0);
  // For the table's hull of depth 2 with the sheer that Source leaves alone. Rail height is depth
  // * (1 + bulwark + sheer), so the 0.25 has to follow the default sheer if that changes.
  const float railTop = 2 * (1 + kHullBulwark + 0.25f);
  return {
      {"Cube", Source(MeshShape::Cube, {2, 3, 4}), true, {-1, -1.5f, -2}, {1, 1.5f, 2}, all},
      {"Sphere", Source(MeshShape::Sphere, {2, 3, 4}, 16, 8), true, {-1, -1.5f, -2}, {1, 1.5f, 2}, all},
      {"Cylinder",
       Source(MeshShape::Cylinder, {2, 3, 1}, 12),
       true,
       {-1, -1.5f, -0.5f},
       {1, 1.5f, 0.5f},
       all},
      {"Capsule",
       Source(MeshShape::Capsule, {1, 3, 1}, 16),
       true,
       {-0.5f, -1.5f, -0.5f},
       {0.5f, 1.5f, 0.5f},
       all},
      {"SquatCapsule", Source(MeshShape::Capsule, {2, 1, 2}, 8), true, {-1, -0.5f, -1}, {1, 0.5f, 1}, all},
      {"Cone", Source(MeshShape::Cone, {2, 2, 2}, 16), true, {-1, -1, -1}, {1, 1, 1}, all},
      {"Plane", Source(MeshShape::Plane, {10, 1, 6}, 5, 3), false, {-5, 0, -3}, {5, 0, 3}, all},
      {"Quad", Source(MeshShape::Quad, {2, 1, 1}), false, {-1, -0.5f, 0}, {1, 0.5f, 0}, all},
      {"Hull", Source(MeshShape::Hull, {4, 2, 14}), true, {-2, 0, -7}, {2, railTop, 7}, all},
      {"BluffHull",
       [] {
         // With sheer at 0 the rail does not rise towards the ends, so the expected top is just
         // depth * (1 + kHullBulwark).
         MeshSource s = Source(MeshShape::Hull, {5, 1.5f, 9}, 8, 2);
         s.bow = 1;
         s.stern = 0.2f;
         s.sheer = 0;
         return s;
       }(),
       true,
       {-2.5f, 0, -4.5f},
       {2.5f, 1.5f * (1 + kHullBulwark), 4.5f},
       all},
      {"Mast", Source(MeshShape::Mast, {6, 10, 0.4f}, 8), true, {-3, 0, -0.2f}, {3, 10, 0.2f}, all},
      {"Sail",
       WithBillow(Source(MeshShape::Sail, {4, 3, 1}, 8, 6), 0.12f, false),
       false,
       {-2, -3, 0},
       {2, 0, 0.48f},
       all},
      {"TwoSidedSail",
       WithBillow(Source(MeshShape::Sail, {4, 3, 1}, 4, 4), 0.2f, true),
       false,
       {-2, -3, 0},
       {2, 0, 0.8f},
       all},
      {"Flag",
       WithBillow(Source(MeshShape::Flag, {2, 1, 1}, 8), 0.1f, false),
       false,
       {0, -0.5f, 0},
       {2, 0.5f, 0},
       xy},
      {"Cannon",
       Source(MeshShape::Cannon, {1, 0.8f, 1.6f}, 12),
       true,
       {-0.5f, 0, -0.8f},
       {0.5f, 0.8f, 0.8f},
       all},
      {"Crate", Source(MeshShape::Crate, {1, 0.8f, 1.2f}), true, {-0.5f, 0, -0.6f}, {0.5f, 0.8f, 0.6f}, all},
      {"Barrel",
       Source(MeshShape::Barrel, {0.8f, 1.2f, 0.8f}, 12),
       true,
       {-0.4f, 0, -0.4f},
       {0.4f, 1.2f, 0.4f},
       all},
      {"Coin",
       Source(MeshShape::Coin, {1, 0.12f, 1}, 16),
       true,
       {-0.5f, -0.06f, -0.5f},
       {0.5f, 0.06f, 0.5f},
       all},
      {"Island", Seeded(Source(MeshShape::Island, {40, 6, 30}), 7), true, {-20, 0, -15}, {20, 6, 15}, y},
      {"Rock",
       Seeded(Source(MeshShape::Rock, {3, 2, 2.5f}), 3),
       true,
       {-1.5f, 0, -1.25f},
       {1.5f, 2, 1.25f},
       all},
      {"Humanoid",
       Source(MeshShape::Humanoid, {1, 1.8f, 1}, 6),
       true,
       {-0.255f * 1.8f, 0, 0},
       {0.255f * 1.8f, 1.8f, 0},
       xy},
  };
}

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

// Empty on purpose: it only carries the parameter, and every test on it runs once for each row of
// Cases().
class MeshShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapes, IndicesAndVertexListsAreConsistent) {
  Mesh m = Build(GetParam().source);
  // Has to stop the test when it fails, since the loops below would pass on an empty mesh without
  // checking anything.
  ASSERT_GT(m.triangleCount(), 0u);
  EXPECT_EQ(m.indexCount() % 3, 0u);
  const size_t n = m.vertexCount();
  EXPECT_EQ(m.normals.size(), n);
  EXPECT_EQ(m.smoothNormals.size(), n);
  EXPECT_EQ(m.colors.size(), n);
  EXPECT_EQ(m.uvs.size(), n);
  // Every shape in the table is small enough for 16-bit indices; the switch to 32 bits is tested
  // with the water grid further down.
  EXPECT_EQ(m.indexFormat, IndexFormat::UInt16);
  EXPECT_NE(m.id, 0u);
  for (size_t i = 0; i < m.indexCount(); ++i) ASSERT_LT(m.Index(i), n) << "index " << i;
  for (size_t v = 0; v < n; ++v) {
    ASSERT_NEAR(glm::length(m.normals[v]), 1.0f, 1e-4f) << v;
    // One test covers three coordinates: a NaN or an infinity in any of them makes the sum
    // non-finite, even when opposite infinities meet.
    ASSERT_TRUE(std::isfinite(m.positions[v].x + m.positions[v].y + m.positions[v].z)) << v;
  }
}

TEST_P(MeshShapes, NoDegenerateTriangles) {
  Mesh m = Build(GetParam().source);
  // Normal() is an area, so the limit scales with the diagonal squared. The 2 x 3 x 4 cube has a
  // squared diagonal of 29, which puts the limit at 2.9e-6.
  const double scale = Diagonal(m);
  int degenerate = 0;
  for (const Triangle& t : Triangles(m))
    if (glm::length(t.Normal()) < 1e-7 * scale * scale) ++degenerate;
  EXPECT_EQ(degenerate, 0);
}

TEST_P(MeshShapes, EveryTriangleWindsTheWayItsNormalsFace) {
  Mesh m = Build(GetParam().source);
  int disagree = 0;
  for (const Triangle& t : Triangles(m)) {
    // A collapsed triangle gives NaN here, and NaN < 0.5 is false, so it is not counted;
    // NoDegenerateTriangles is the test that catches those.
    DVec3 n = glm::normalize(t.Normal());
    // A cosine of 0.5 allows 60 degrees between the facet and its vertex normals. That leaves room
    // for smooth shading on coarse shapes, while a flipped triangle comes out negative.
    for (uint32_t v : {t.i, t.j, t.k})
      if (glm::dot(n, DVec3(m.normals[v])) < 0.5) ++disagree;
  }
  EXPECT_EQ(disagree, 0);
}

// Stepping out through any face of a closed shape drops the winding number by one: the face is
// wound counter-clockwise seen from outside. Pieces may overlap (a leg inside a boot) but never
// share a plane, so this holds for every face.
class MeshClosedShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshClosedShapes, FaceOutwardEverywhere) {
  Mesh m = Build(GetParam().source);
  auto tris = Triangles(m);
  // The step off the surface must be much smaller than the thinnest piece or gap, or the two
  // sample points would straddle a second face as well.
  const double eps = 1e-6 * Diagonal(m);
  int wrong = 0;
  for (const Triangle& t : tris) {
    // Two off-centre points: another piece's face may pass by one of them, hardly by both.
    DVec3 n = glm::normalize(t.Normal());
    bool out = false;
    // Each set of weights is positive and sums to 1, so both points lie strictly inside the
    // triangle, away from edges where the solid angle is ill-defined.
    for (DVec3 w : {DVec3(0.23, 0.31, 0.46), DVec3(0.52, 0.17, 0.31)}) {
      DVec3 p = w.x * t.a + w.y * t.b + w.z * t.c;
      // Behind the face minus in front of it. A lone solid gives 1 - 0, a face buried in another
      // piece 2 - 1, both 1; a face turned inwards gives -1. Every sample visits all triangles, so
      // the cost grows with the square of their count.
      double jump = WindingNumber(tris, p - n * eps) - WindingNumber(tris, p + n * eps);
      out = out || std::fabs(jump - 1) < 0.05;
    }
    if (!out) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "of " << tris.size() << " triangles";
  // A point well clear of the box, for the cube (4, 5.5, 7), must see a total of zero. A hole in a
  // surface would leave a remainder here.
  EXPECT_NEAR(WindingNumber(tris, DVec3(m.bounds.max()) * 3.0 + 1.0), 0, 1e-6);
}

TEST_P(MeshShapes, BoundsFollowTheParameters) {
  const ShapeCase& c = GetParam();
  Mesh m = Build(c.source);
  // The relative part absorbs float rounding on large shapes, and the small constant keeps the
  // tolerance above zero.
  const float tol = 1e-4f * glm::length(m.bounds.size) + 1e-6f;
  for (int a = 0; a < 3; ++a) {
    if (c.checked[a] == 0) continue;
    EXPECT_NEAR(m.bounds.min()[a], c.min[a], tol) << "axis " << a;
    EXPECT_NEAR(m.bounds.max()[a], c.max[a], tol) << "axis " << a;
  }
}

// What an outline shell needs: one unit normal per place, whichever facet a vertex belongs to.
TEST_P(MeshShapes, SmoothNormalsAgreeWherePositionsMeet) {
  Mesh m = Build(GetParam().source);
  // Keyed by exact coordinates, so vertices meant to meet must be built with equal positions. Two
  // that differ by rounding count as separate places and are not compared.
  std::map<std::tuple<float, float, float>, Vec3> seen;
  int split = 0;
  for (size_t v = 0; v < m.vertexCount(); ++v) {
    ASSERT_NEAR(glm::length(m.smoothNormals[v]), 1.0f, 1e-4f);
    const Vec3& p = m.positions[v];
    auto [it, added] = seen.emplace(std::tuple(p.x, p.y, p.z), m.smoothNormals[v]);
    // The first vertex at a place sets the normal the later ones are held to, within about 0.8
    // degrees. Two-sided sheets are left out because their front and back share positions but face
    // opposite ways.
    if (!added && glm::dot(it->second, m.smoothNormals[v]) < 0.9999f && !GetParam().source.twoSided) ++split;
  }
  EXPECT_EQ(split, 0);
}

// Sheets have no inside, so the winding number test would mean nothing for them.
std::vector<ShapeCase> ClosedCases() {
  std::vector<ShapeCase> closed;
  for (const ShapeCase& c : Cases())
    if (c.closed) closed.push_back(c);
  return closed;
}

std::string CaseName(const ::testing::TestParamInfo<ShapeCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(MeshShapesTable, MeshShapes, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(MeshShapesTable, MeshClosedShapes, ::testing::ValuesIn(ClosedCases()), CaseName);

// ---------------------------------------------------------------- sheets

TEST(MeshSheets, OneSidedSheetsFaceTheDocumentedWay) {
  struct Case {
    MeshSource source;
    Vec3 facing;
  };
  // WithBillow is used even where the billow is 0, because it also pins twoSided to false; back
  // faces would fail the facing check.
  const Case cases[] = {
      {WithBillow(Source(MeshShape::Plane, {4, 1, 4}, 4), 0, false), {0, 1, 0}},
      {WithBillow(Source(MeshShape::Quad, {1, 1, 1}), 0, false), {0, 0, -1}},
      {WithBillow(Source(MeshShape::Sail, {4, 3, 1}, 6), 0.15f, false), {0, 0, -1}},
      {WithBillow(Source(MeshShape::Flag, {2, 1, 1}, 8), 0.1f, false), {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Mesh m = Build(c.source);
    // A cosine above 0.3 lets a facet lean up to about 72 degrees, enough for the curve of a
    // billowed sail or a rippled flag, but not for one facing backwards.
    for (const Triangle& t : Triangles(m))
      ASSERT_GT(glm::dot(glm::normalize(t.Normal()), DVec3(c.facing)), 0.3) << EnumName(c.source.shape);
  }
}

TEST(MeshSheets, TwoSidedSheetsHaveABackFaceForEveryFrontFace) {
  MeshSource one = WithBillow(Source(MeshShape::Sail, {4, 3, 1}, 6, 4), 0.15f, false);
  MeshSource two = one;
  two.twoSided = true;
  Mesh front = Build(one), both = Build(two);
  // Checked first, so the two counts below are known to split the whole mesh into equal halves.
  ASSERT_EQ(both.triangleCount(), 2 * front.triangleCount());
  int aft = 0, ahead = 0;
  // The front of a sail faces -z, as the test above shows, so aft counts front faces and ahead
  // counts the added back faces.
  for (const Triangle& t : Triangles(both)) (t.Normal().z < 0 ? aft : ahead)++;
  EXPECT_EQ(aft, static_cast<int>(front.triangleCount()));
  EXPECT_EQ(ahead, static_cast<int>(front.triangleCount()));
}

TEST(MeshSheets, WaterGridHasTheCellsAskedForAndWidensItsIndicesWhenNeeded) {
  Mesh small = Build(WithBillow(Source(MeshShape::Plane, {100, 1, 50}, 20, 10), 0, false));
  // Cells share their corners: 20 x 10 cells need 21 x 11 = 231 vertices, and two triangles per
  // cell make 400.
  EXPECT_EQ(small.vertexCount(), 21u * 11u);
  EXPECT_EQ(small.triangleCount(), 2u * 20u * 10u);
  EXPECT_EQ(small.indexFormat, IndexFormat::UInt16);
  EXPECT_EQ(small.indexSize(), 2u);

  // 257 * 257 = 66049 vertices, just past the 65536 that a 16-bit index can tell apart.
  Mesh big = Build(WithBillow(Source(MeshShape::Plane, {100, 1, 100}, 256, 256), 0, false));
  EXPECT_EQ(big.vertexCount(), 257u * 257u);
  EXPECT_EQ(big.indexFormat, IndexFormat::UInt32);
  EXPECT_EQ(big.indexSize(), 4u);
  EXPECT_TRUE(big.indices16.empty());
  uint32_t highest = 0;
  for (size_t i = 0; i < big.indexCount(); ++i) highest = std::max(highest, big.Index(i));
  // Had the indices been cut to 16 bits, the highest could be at most 65535 instead of 66048.
  EXPECT_EQ(highest, big.vertexCount() - 1);
  std::vector<uint32_t> wide;
  // CopyIndices gives 32-bit values whatever the mesh stores, so a reader need not care about the
  // format.
  small.CopyIndices(wide);
  ASSERT_EQ(wide.size(), small.indexCount());
  EXPECT_EQ(wide.back(), small.indices16.back());
}

// ---------------------------------------------------------------- the hull's deck

class MeshHullDeck : public ::testing::TestWithParam<MeshSource> {};

TEST_P(MeshHullDeck, DeckIsFlatAtTheDepthAllOverItsOutline) {
  const MeshSource& s = GetParam();
  HullDeck deck = DeckOf(s);
  EXPECT_FLOAT_EQ(deck.height, s.size.y);
  EXPECT_GT(deck.sternZ, -s.size.z / 2);
  EXPECT_LT(deck.bowZ, s.size.z / 2);
  EXPECT_GT(deck.wall, 0);
  Mesh m = Build(s);
  auto tris = Triangles(m);
  int samples = 0;
  // A grid of 41 rows along the deck and 21 across it, scaled to the local half width so that it
  // follows the outline.
  for (int iz = 0; iz <= 40; ++iz) {
    float z = deck.sternZ + (deck.bowZ - deck.sternZ) * static_cast<float>(iz) / 40;
    for (int ix = -10; ix <= 10; ++ix) {
      float x = deck.HalfWidthAt(z) * static_cast<float>(ix) / 10;
      // The 1 cm margin keeps samples off the foot of the rail, where the top hit could be the
      // rail. Contains ignores the height: y is 0 here although the deck lies at s.size.y.
      if (!deck.Contains({x, 0, z}, 0.01f)) continue;
      auto hit = TopHit(tris, x, z);
      ASSERT_TRUE(hit) << x << ", " << z;
      // TopHit returns the highest surface, so this also proves that nothing stands on or hangs
      // over the walkable area.
      EXPECT_NEAR(hit->first, deck.height, 1e-4) << x << ", " << z;
      EXPECT_GT(hit->second.y, 0.9999) << x << ", " << z;
      ++samples;
    }
  }
  // Guards against passing on nothing, should Contains or HalfWidthAt reject nearly all of the 861
  // grid points.
  EXPECT_GT(samples, 300);
}

TEST_P(MeshHullDeck, JustOutsideTheOutlineStandsTheRail) {
  const MeshSource& s = GetParam();
  HullDeck deck = DeckOf(s);
  Mesh m = Build(s);
  auto tris = Triangles(m);
  // Leaves out both ends, where the outline closes and a step sideways need not land on the side
  // rail.
  for (int iz = 1; iz < 10; ++iz) {
    float z = deck.sternZ + (deck.bowZ - deck.sternZ) * static_cast<float>(iz) / 10;
    // Half a wall thickness beyond the deck edge is the middle of the rail, so the vertical line
    // meets its top and not a side.
    float x = deck.HalfWidthAt(z) + 0.5f * deck.wall;
    EXPECT_FALSE(deck.Contains({x, 0, z}));
    auto hit = TopHit(tris, x, z);
    ASSERT_TRUE(hit);
    // Measured from the deck, with a tenth of the bulwark as slack. Sheer can only help, as it
    // raises the rail further.
    EXPECT_GT(hit->first, deck.height + 0.9f * kHullBulwark * s.size.y) << z;
  }
}

// The default hull, a large one with full ends and strong sheer, and a tiny one with few segments
// and a single row, where a coarse outline would stray most from the deck.
INSTANTIATE_TEST_SUITE_P(MeshHullDeckTable, MeshHullDeck,
                         ::testing::Values(
                             Source(MeshShape::Hull, {4, 2, 14}),
                             [] {
                               MeshSource s = Source(MeshShape::Hull, {6, 3, 20}, 24, 4);
                               s.bow = 0.9f;
                               s.stern = 0.95f;
                               s.sheer = 0.6f;
                               return s;
                             }(),
                             Source(MeshShape::Hull, {1.2f, 0.5f, 3}, 6, 1)));

TEST(MeshHullDeckOutline, NarrowsToThePointOfTheBowAndIsWidestAmidships) {
  HullDeck deck = DeckOf(Source(MeshShape::Hull, {4, 2, 14}));
  ASSERT_GE(deck.stations.size(), 3u);
  // A station holds the position along z in x and the half width there in y, ordered from stern to
  // bow, so the last one is the point of the bow.
  EXPECT_FLOAT_EQ(deck.stations.back().y, 0);
  float widest = 0, widestZ = 0;
  for (const Vec2& st : deck.stations)
    if (st.y > widest) std::tie(widest, widestZ) = std::tuple(st.y, st.x);
  EXPECT_NEAR(widestZ, 0, 1e-4f);
  // The hull is 4 wide, so its half width is 2; the deck must be narrower by the wall, but not by
  // much.
  EXPECT_LT(widest, 2.0f);
  EXPECT_GT(widest, 1.7f);
  EXPECT_EQ(deck.HalfWidthAt(deck.bowZ + 0.01f), 0);
  EXPECT_EQ(deck.HalfWidthAt(deck.sternZ - 0.01f), 0);
  // The second argument is the clearance wanted from the edge. The deck is under 2 to each side,
  // so 2.5 cannot fit even at the centre, while 1 can.
  EXPECT_FALSE(deck.Contains({0, 0, 0}, 2.5f));
  EXPECT_TRUE(deck.Contains({0, 0, 0}, 1.0f));
  // A shape other than a hull yields a deck without stations, not an error.
  EXPECT_TRUE(DeckOf(Source(MeshShape::Cube, {1, 1, 1})).stations.empty());
}

// ---------------------------------------------------------------- parts

TEST(MeshParts, HumanoidPartsSitAtTheirJointsAndBuildAlone) {
  MeshSource whole = Source(MeshShape::Humanoid, {1, 1.8f, 1}, 6);
  Mesh figure = Build(whole);
  for (const char* name : {"torso", "head", "hat", "armL", "armR", "legL", "legR"}) {
    const MeshPart* part = figure.FindPart(name);
    ASSERT_NE(part, nullptr) << name;
    MeshSource alone = whole;
    alone.part = name;
    // Naming a part builds only that part, with its pivot moved to the origin; the loop below adds
    // the pivot back to land on the whole figure's vertices.
    Mesh piece = Build(alone);
    // These two must stop the test before the loop, which indexes both meshes by the same count.
    ASSERT_EQ(piece.vertexCount(), part->vertexCount) << name;
    ASSERT_EQ(piece.indexCount(), part->indexCount) << name;
    for (uint32_t v = 0; v < part->vertexCount; ++v)
      ASSERT_LT(glm::length(piece.positions[v] + part->pivot - figure.positions[part->firstVertex + v]),
                1e-5f);
    ASSERT_EQ(piece.parts.size(), 1u);
    // The piece is already centred on its joint, so its own pivot must be zero or a caller placing
    // it by the pivot would shift it twice.
    EXPECT_EQ(piece.parts[0].pivot, Vec3(0));
  }
  auto pivot = [&](const char* n) { return figure.FindPart(n)->pivot; };
  EXPECT_GT(pivot("armR").x, 0);
  EXPECT_LT(pivot("armL").x, 0);
  EXPECT_GT(pivot("legR").x, 0);
  EXPECT_LT(pivot("legL").x, 0);
  EXPECT_GT(pivot("head").y, pivot("armR").y);
  EXPECT_GT(pivot("hat").y, pivot("head").y);

  // Limbs hang from their joints and the hat sits on its pivot.
  auto alone = [&](const char* n) {
    MeshSource s = whole;
    s.part = n;
    return Build(s).bounds;
  };
  for (const char* limb : {"armL", "armR", "legL", "legR"}) {
    // Bounds are relative to the joint: the limb may rise at most 0.05 above it, for a rounded
    // shoulder or hip, and must reach well below.
    Bounds b = alone(limb);
    EXPECT_LT(b.max().y, 0.05f) << limb;
    EXPECT_LT(b.min().y, -0.3f) << limb;
  }
  // The sole lies as far below the hip as the hip is above the ground, which puts the feet of the
  // assembled figure at y = 0.
  EXPECT_NEAR(alone("legR").min().y, -pivot("legR").y, 1e-4f);
  EXPECT_GT(alone("hat").max().y, 0.05f);
  EXPECT_NEAR(alone("hat").max().y + pivot("hat").y, 1.8f, 1e-4f);
}

TEST(MeshParts, CannonBarrelTurnsAboutItsAxisAndMastYardsHangWhereSailsGo) {
  Mesh cannon = Build(Source(MeshShape::Cannon, {1, 0.8f, 1.6f}, 12));
  ASSERT_NE(cannon.FindPart("carriage"), nullptr);
  const MeshPart* barrel = cannon.FindPart("barrel");
  ASSERT_NE(barrel, nullptr);
  MeshSource alone = Source(MeshShape::Cannon, {1, 0.8f, 1.6f}, 12);
  alone.part = "barrel";
  Bounds b = Build(alone).bounds;
  // Round about its pivot, so aiming it turns it in place; the muzzle is half the length ahead.
  EXPECT_NEAR(b.center.x, 0, 1e-4f);
  EXPECT_NEAR(b.center.y, 0, 1e-4f);
  EXPECT_NEAR(b.max().z, 0.8f, 1e-4f);
  // Pivot height plus the barrel's radius gives its top in the assembled cannon, which must equal
  // the height of 0.8 asked for.
  EXPECT_NEAR(barrel->pivot.y + b.max().y, 0.8f, 1e-4f);

  // For a mast the rows give the number of yards, here 3, named yard0 to yard2 from the bottom up.
  MeshSource mast = Source(MeshShape::Mast, {6, 10, 0.4f}, 8, 3);
  Mesh m = Build(mast);
  // Starting at 0 also makes the lowest yard hang above the foot of the mast.
  float last = 0;
  for (const char* yard : {"yard0", "yard1", "yard2"}) {
    const MeshPart* p = m.FindPart(yard);
    ASSERT_NE(p, nullptr) << yard;
    EXPECT_GT(p->pivot.y, last) << yard;
    EXPECT_LT(p->pivot.y, 10.0f);
    last = p->pivot.y;
  }
  EXPECT_EQ(m.FindPart("yard3"), nullptr);
}

// ---------------------------------------------------------------- seeds and parameters

TEST(MeshSeeds, SameSeedSameIslandAndRockOtherSeedOtherShape) {
  for (MeshShape shape : {MeshShape::Island, MeshShape::Rock}) {
    MeshSource s = Seeded(Source(shape, {30, 5, 30}), 42);
    Mesh a = Build(s), b = Build(s);
    ASSERT_EQ(a.positions.size(), b.positions.size());
    // Exact float comparison on purpose: the same seed must repeat the shape bit for bit, not just
    // closely.
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    for (size_t i = 0; i < a.colors.size(); ++i) ASSERT_EQ(a.colors[i], b.colors[i]);
    Mesh c = Build(Seeded(s, 43));
    EXPECT_NE(a.positions, c.positions) << EnumName(shape);
  }
}

TEST(MeshSeeds, IslandShoreReachesItsRadiusAndThePeakItsHeight) {
  for (int seed : {1, 2, 99}) {
    MeshSource s = Seeded(Source(MeshShape::Island, {40, 6, 24}, 20, 6), seed);
    Mesh m = Build(s);
    float farthest = 0, top = 0;
    for (const Vec3& p : m.positions) {
      // Dividing by the half sizes, 20 and 12, turns the shore's ellipse into a unit circle: the
      // point (12, 9.6) becomes (0.6, 0.8), at distance 1.
      farthest = std::max(farthest, std::hypot(p.x / 20, p.z / 12));
      top = std::max(top, p.y);
      ASSERT_GE(p.y, 0);
    }
    EXPECT_NEAR(farthest, 1.0f, 1e-5f) << seed;
    EXPECT_FLOAT_EQ(top, 6.0f) << seed;
  }
}

TEST(MeshColours, ContentColoursReplaceTheDefaultsSlotBySlot) {
  MeshSource s = Source(MeshShape::Hull, {4, 2, 14});
  const Color deck(0.1f, 0.2f, 0.3f);
  // Slot 0 is filled with its own default because colours are matched by position; slot 2 is left
  // out and falls back to the default, as checked below.
  s.colors = {SlotColor(s, 0), deck};
  EXPECT_EQ(SlotColor(s, 1), deck);
  MeshSource plain = Source(MeshShape::Hull, {4, 2, 14});
  EXPECT_EQ(SlotColor(s, 2), SlotColor(plain, 2));
  Mesh m = Build(s);
  HullDeck d = DeckOf(s);
  int deckVertices = 0;
  // Picks out the deck by its geometry, as vertices facing straight up at deck height, since the
  // mesh does not record which slot coloured a vertex.
  for (size_t v = 0; v < m.vertexCount(); ++v)
    if (m.normals[v].y > 0.9999f && std::fabs(m.positions[v].y - d.height) < 1e-5f) {
      EXPECT_EQ(m.colors[v], deck);
      ++deckVertices;
    }
  EXPECT_GT(deckVertices, 0);
}

TEST(MeshParameters, BadSizesAndCountsStillGiveAValidMesh) {
  LogCapture cap;
  for (MeshShape shape : {MeshShape::Hull, MeshShape::Island, MeshShape::Humanoid, MeshShape::Cylinder}) {
    // Every field but the length is out of range: zero width, negative height, a negative segment
    // count and far too many rows.
    MeshSource s = Source(shape, {0, -2, 3}, -5, 100000);
    Mesh m = Build(s);
    ASSERT_GT(m.triangleCount(), 0u) << EnumName(shape);
    for (size_t i = 0; i < m.indexCount(); ++i) ASSERT_LT(m.Index(i), m.vertexCount());
    for (const Vec3& p : m.positions) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
  }
  // One warning for each of the four builds, although two of the three sizes are too small each
  // time.
  EXPECT_EQ(cap.Count("below 1 mm"), 4);
  Mesh capped = Build(Source(MeshShape::Cylinder, {1, 1, 1}, 1000000));
  // At most 4608 vertices for a million segments asked, so the count has to be limited before
  // anything is allocated by it.
  EXPECT_LE(capped.vertexCount(), 6u * 256u * 3u);
}

// ---------------------------------------------------------------- the library

class MeshLibraryTest : public ::testing::Test {
 protected:
  // Must stay declared before library: members are initialised in this order, so the engine exists
  // when Current() is called. Each test gets a fresh pair, and the size checks below count on
  // starting from an empty library.
  Engine engine;
  MeshLibrary& library = MeshLibrary::Current();
};

TEST_F(MeshLibraryTest, EqualSourcesShareOneMesh) {
  MeshSource a = Source(MeshShape::Hull, {4, 2, 14});
  MeshSource b = a;
  const Mesh* first = library.Get(a);
  ASSERT_NE(first, nullptr);
  // Compares addresses: the second lookup has to find the cached mesh by the values in the source,
  // not build an equal one.
  EXPECT_EQ(library.Get(b), first);
  EXPECT_EQ(library.size(), 1u);
  EXPECT_GT(first->triangleCount(), 0u);
  // -0 and 0 are the same size.
  a.size.x = 0.0f;
  b.size.x = -0.0f;
  a.shape = b.shape = MeshShape::Cube;
  a.size.x = b.size.x = 1;
  EXPECT_EQ(library.Get(a), library.Get(b));
}

TEST_F(MeshLibraryTest, EveryFieldTellsMeshesApart) {
  const MeshSource base = Source(MeshShape::Sail, {4, 3, 1}, 6);
  // Twelve copies, each changed in one field. Hull settings count even on a sail, so a field added
  // to MeshSource needs a line here and a place in the cache's comparison.
  std::vector<MeshSource> changed(12, base);
  changed[0].shape = MeshShape::Flag;
  changed[1].size.y = 3.5f;
  changed[2].segments = 8;
  changed[3].rows = 3;
  changed[4].seed = 5;
  changed[5].colors = {Color(1, 0, 0)};
  changed[6].sheer = 0.5f;
  changed[7].bow = 0.5f;
  changed[8].stern = 0.5f;
  changed[9].billow = 0.3f;
  changed[10].twoSided = !base.twoSided;
  changed[11].asset = "sail";
  const Mesh* original = library.Get(base);
  ASSERT_NE(original, nullptr);
  std::vector<const Mesh*> seen{original};
  for (size_t i = 0; i < changed.size(); ++i) {
    const Mesh* m = library.Get(changed[i]);
    ASSERT_NE(m, nullptr) << i;
    // Compares against every mesh so far, not just the original, so two changed fields cannot be
    // mixed up with each other either.
    for (const Mesh* other : seen) EXPECT_NE(m, other) << "field " << i;
    seen.push_back(m);
  }
  EXPECT_EQ(library.size(), 13u);
  // Looking them up again builds nothing new.
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_EQ(library.Get(changed[i]), seen[i + 1]);
  EXPECT_EQ(library.size(), 13u);
}

TEST_F(MeshLibraryTest, PartsAreMeshesOfTheirOwn) {
  MeshSource whole = Source(MeshShape::Humanoid, {1, 1.8f, 1});
  MeshSource arm = whole;
  arm.part = "armR";
  const Mesh* figure = library.Get(whole);
  const Mesh* piece = library.Get(arm);
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(figure, piece);
  // The arm is a separate cache entry, but holds just the vertices that the whole figure lists for
  // that part.
  EXPECT_EQ(piece->vertexCount(), figure->FindPart("armR")->vertexCount);
}

TEST_F(MeshLibraryTest, AssetsAndUnknownPartsGiveNothingWithOneWarningEach) {
  LogCapture cap;
  MeshSource asset;
  asset.asset = "ship_v2";
  MeshSource missing = Source(MeshShape::Humanoid, {1, 1, 1});
  missing.part = "tail";
  // Asking three times shows that a failure is remembered too: a renderer that looks its mesh up
  // every frame must not fill the log.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(library.Get(asset), nullptr);
    EXPECT_EQ(library.Get(missing), nullptr);
  }
  EXPECT_EQ(cap.Count("'ship_v2'"), 1);
  EXPECT_EQ(cap.Count("no part 'tail'"), 1);
}

TEST_F(MeshLibraryTest, MeshesHaveDistinctIdsForTheUploader) {
  const Mesh* a = library.Get(Source(MeshShape::Cube, {1, 1, 1}));
  const Mesh* b = library.Get(Source(MeshShape::Cube, {1, 2, 1}));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->id, b->id);
}

// ---------------------------------------------------------------- content

TEST_F(MeshLibraryTest, ContentNamesAShapeAndItsParameters) {
  namespace fs = std::filesystem;
  std::string root = (fs::path(testing::TempDir()) / "mesh_test_XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so from here on root holds the name of the
  // directory really created.
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before LoadScene reads it.
  std::ofstream(fs::path(root) / "ship.json") << R"({ "objects": [
    { "name": "Ship", "components": [
      { "type": "MeshRenderer", "mesh": { "shape": "Hull", "size": [3, 1.5, 10], "segments": 12, "rows": 2,
        "colors": [[0.2, 0.1, 0.05, 1], [0.7, 0.6, 0.4, 1], "#E0B040"], "sheer": 0.4, "bow": 0.2,
        "stern": 0.8 } } ] },
    { "name": "Crewman", "components": [
      { "type": "MeshRenderer", "mesh": { "shape": "Humanoid", "size": [1, 1.7, 1], "part": "armL" } } ] }
  ] })";
  ComponentRegistry registry;
  // Has to come before loading, as the scene refers to MeshRenderer by its type name.
  RegisterEngineComponents(registry);
  LoadContext ctx(root, registry);
  ASSERT_TRUE(LoadScene("ship.json", engine.ActiveScene(), ctx));
  std::vector<GameObject*> roots = engine.ActiveScene().GetRootGameObjects();
  // The tests below rely on the roots coming in file order: the ship first, then the crewman.
  ASSERT_EQ(roots.size(), 2u);
  const MeshSource& hull = roots[0]->GetComponent<MeshRenderer>()->mesh;
  EXPECT_EQ(hull.shape, MeshShape::Hull);
  EXPECT_EQ(hull.rows, 2);
  // Two colours are given as number lists and one as a hex string; both forms must end up in the
  // same list.
  ASSERT_EQ(hull.colors.size(), 3u);
  EXPECT_FLOAT_EQ(hull.colors[1].g, 0.6f);
  EXPECT_FLOAT_EQ(hull.sheer, 0.4f);
  EXPECT_FLOAT_EQ(hull.stern, 0.8f);
  const Mesh* mesh = library.Get(hull);
  ASSERT_NE(mesh, nullptr);
  EXPECT_NEAR(mesh->bounds.size.z, 10, 1e-4f);
  // The sheer from the file replaces the default: 1.5 * (1 + kHullBulwark + 0.4).
  EXPECT_NEAR(mesh->bounds.max().y, 1.5f * (1 + kHullBulwark + 0.4f), 1e-4f);
  EXPECT_FLOAT_EQ(DeckOf(hull).height, 1.5f);

  const MeshSource& arm = roots[1]->GetComponent<MeshRenderer>()->mesh;
  EXPECT_EQ(arm.part, "armL");
  ASSERT_NE(library.Get(arm), nullptr);
  std::error_code ec;
  // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
  fs::remove_all(root, ec);
}

}  // namespace
