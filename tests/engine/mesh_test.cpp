// Built meshes: the engine's primitives and a shape registered the way a game registers its own,
// checked for winding, closed surfaces facing out and bounds against the parameters; sheets, parts,
// registered parameters, the registry's refusals and the mesh cache.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/mesh/MeshBuilder.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/render/mesh/ShapeRegistry.h"
#include "engine/render/mesh/Shapes.h"
#include "tests/common/MeshShapeSuite.h"

using namespace engine;
using namespace meshtest;

namespace {

// A shape of the test's own, registered as a game registers its models: a base block with a top
// block standing on it, `taper` times as wide and deep, as the parts "base" and "top".
struct StandShape {
  MeshShape shape;
  // Both members are placeholders until Stand() fills them. -1 is also what the registry returns
  // for a parameter name it does not know or refuses, so a failed registration shows up as a
  // negative index.
  int taper = -1;
};

// Declared ahead because Stand() hands this function's address to the registry, while its body
// calls Stand() for the parameter's index.
void BuildStand(const MeshSource& s, MeshBuilder& b);

// Slot 0 colours the base and slot 1 the top. These are the defaults used when a source brings no
// colour for a slot.
const std::array<Color, 2> kStandPalette{Color(0.2f, 0.4f, 0.6f), Color(0.9f, 0.8f, 0.1f)};

// Registration happens on the first call and its result is kept in a function-local static, so
// each test can call this without relying on another test having run first.
const StandShape& Stand() {
  static const StandShape stand = [] {
    ShapeRegistry& r = ShapeRegistry::Get();
    StandShape s;
    // A default of 0.5 with a range of 0.1 to 0.9; the clamping checks further down are worked out
    // from these three numbers.
    s.taper = r.RegisterParameter("taper", 0.5f, 0.1f, 0.9f);
    s.shape = r.Register("Stand", BuildStand, kStandPalette);
    return s;
  }();
  return stand;
}

// The stand is centred in x and z but rests on y = 0, unlike BuildOther's box, which is centred on
// all three axes. A size of {2, 2, 4} therefore spans {-1, 0, -2} to {1, 2, 2}.
void BuildStand(const MeshSource& s, MeshBuilder& b) {
  // This calls back into Stand(), so a stand can be built only after Stand()'s initialiser has
  // returned. A build from within that initialiser would re-enter a static that is still being set
  // up.
  const float taper = s.Parameter(Stand().taper);
  const float w = s.size.x * 0.5f, d = s.size.z * 0.5f, h = s.size.y;
  // Boxes are given in the coordinates of the whole shape, not relative to the part's pivot. The
  // base's pivot is the origin; the top's is the middle of the height, where the base ends.
  b.BeginPart("base", Vec3(0));
  b.SetColor(SlotColor(s, 0));
  b.Box({-w, 0, -d}, {w, 0.5f * h, d});
  // The top reaches a little into the base, so no two faces share a plane.
  b.BeginPart("top", Vec3(0, 0.5f * h, 0));
  b.SetColor(SlotColor(s, 1));
  // For h = 2 the base ends at y = 1 and this block starts at 0.9, overlapping by 0.1. With w = 1
  // and a taper of 0.5 it runs from -0.5 to 0.5 in x.
  b.Box({-w * taper, 0.45f * h, -d * taper}, {w * taper, h, d * taper});
  b.EndPart();
}

// Serves as a builder other than BuildStand for the registrations that are expected to be turned
// down.
void BuildOther(const MeshSource& s, MeshBuilder& b) {
  b.Box(-s.size * 0.5f, s.size * 0.5f);
}

// Works on a copy, so the caller's source stays as it was. The value is passed on as given, which
// lets the tests below hand in values outside the range and NaN.
MeshSource Tapered(MeshSource s, float taper) {
  s.SetParameter(Stand().taper, taper);
  return s;
}

MeshSource TwoSided(MeshSource s) {
  s.twoSided = true;
  return s;
}

// A row holds a name, the source, whether the surface is closed, and the expected lowest and
// highest corners. The flat shapes are marked not closed and have no thickness: the plane's y size
// of 1 leaves its bounds at y = 0. SquatCapsule is lower than it is wide, and its bounds must
// still follow the size. WideStand changes only the top, so its bounds equal Stand's, which the
// base sets.
std::vector<ShapeCase> Cases() {
  const Vec3 all(1);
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
      {"TwoSidedPlane",
       TwoSided(Source(MeshShape::Plane, {4, 1, 2}, 4, 2)),
       false,
       {-2, 0, -1},
       {2, 0, 1},
       all},
      {"Quad", Source(MeshShape::Quad, {2, 1, 1}), false, {-1, -0.5f, 0}, {1, 0.5f, 0}, all},
      {"Stand", Source(Stand().shape, {2, 2, 4}), true, {-1, 0, -2}, {1, 2, 2}, all},
      {"WideStand", Tapered(Source(Stand().shape, {2, 2, 4}), 0.8f), true, {-1, 0, -2}, {1, 2, 2}, all},
  };
}

INSTANTIATE_TEST_SUITE_P(MeshShapesTable, MeshShapes, ::testing::ValuesIn(Cases()), CaseName);
// The same table runs a second time, cut down by ClosedCases, for the checks that make sense only
// for a closed surface.
INSTANTIATE_TEST_SUITE_P(MeshShapesTable, MeshClosedShapes, ::testing::ValuesIn(ClosedCases(Cases())),
                         CaseName);

// ---------------------------------------------------------------- sheets

TEST(MeshSheets, OneSidedSheetsFaceTheDocumentedWay) {
  struct Case {
    MeshSource source;
    Vec3 facing;
  };
  const Case cases[] = {
      {Source(MeshShape::Plane, {4, 1, 4}, 4), {0, 1, 0}},
      {Source(MeshShape::Quad, {1, 1, 1}), {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Mesh m = Build(c.source);
    // The sheets are flat, so the dot product is near 1 for the right winding and near -1 for a
    // flipped one; 0.3 merely separates the two. A triangle without area fails as well, because
    // its normalised normal is NaN and no comparison with NaN holds.
    for (const Triangle& t : Triangles(m))
      ASSERT_GT(glm::dot(glm::normalize(t.Normal()), DVec3(c.facing)), 0.3) << ShapeName(c.source.shape);
  }
}

TEST(MeshSheets, TwoSidedSheetsHaveABackFaceForEveryFrontFace) {
  struct Case {
    MeshSource source;
    Vec3 facing;
  };
  const Case cases[] = {
      {Source(MeshShape::Plane, {4, 1, 3}, 6, 4), {0, 1, 0}},
      {Source(MeshShape::Quad, {2, 1, 1}), {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Mesh front = Build(c.source), both = Build(TwoSided(c.source));
    // The back faces are added to the front ones: a plane of 6 by 4 cells has 48 triangles
    // one-sided and 96 two-sided.
    ASSERT_EQ(both.triangleCount(), 2 * front.triangleCount()) << ShapeName(c.source.shape);
    int along = 0, against = 0;
    // The conditional picks which counter to increment. Equal halves along and against the facing
    // direction show that the added triangles are turned round and not just repeated.
    for (const Triangle& t : Triangles(both)) (glm::dot(t.Normal(), DVec3(c.facing)) > 0 ? along : against)++;
    EXPECT_EQ(along, static_cast<int>(front.triangleCount()));
    EXPECT_EQ(against, static_cast<int>(front.triangleCount()));
  }
}

TEST(MeshSheets, WaterGridHasTheCellsAskedForAndWidensItsIndicesWhenNeeded) {
  Mesh small = Build(Source(MeshShape::Plane, {100, 1, 50}, 20, 10));
  // A grid of 20 by 10 cells needs one more line of vertices each way, 21 * 11 = 231, and two
  // triangles per cell, 400 in all.
  EXPECT_EQ(small.vertexCount(), 21u * 11u);
  EXPECT_EQ(small.triangleCount(), 2u * 20u * 10u);
  EXPECT_EQ(small.indexFormat, IndexFormat::UInt16);
  EXPECT_EQ(small.indexSize(), 2u);

  Mesh big = Build(Source(MeshShape::Plane, {100, 1, 100}, 256, 256));
  // 257 * 257 = 66049 vertices is more than the 65536 that a 16-bit index can tell apart, so this
  // grid has to switch to 32-bit indices.
  EXPECT_EQ(big.vertexCount(), 257u * 257u);
  EXPECT_EQ(big.indexFormat, IndexFormat::UInt32);
  EXPECT_EQ(big.indexSize(), 4u);
  EXPECT_TRUE(big.indices16.empty());
  // The last vertex, 66048, must really be referenced. Indices cut down to 16 bits would stop at
  // 65535 at most, and the far end of the grid would be joined to the wrong vertices.
  uint32_t highest = 0;
  for (size_t i = 0; i < big.indexCount(); ++i) highest = std::max(highest, big.Index(i));
  EXPECT_EQ(highest, big.vertexCount() - 1);
  // CopyIndices gives 32-bit values even for a mesh that stores 16-bit ones, so a caller need not
  // look at the format.
  std::vector<uint32_t> wide;
  small.CopyIndices(wide);
  ASSERT_EQ(wide.size(), small.indexCount());
  EXPECT_EQ(wide.back(), small.indices16.back());
}

// ---------------------------------------------------------------- registered shapes

TEST(ShapeRegistryTest, ARegisteredShapeIsFoundByNameAndDrawsInItsOwnColours) {
  const MeshShape stand = Stand().shape;
  MeshShape found;
  ASSERT_TRUE(ShapeRegistry::Get().Find("Stand", &found));
  EXPECT_EQ(found, stand);
  EXPECT_STREQ(ShapeName(stand), "Stand");
  EXPECT_FALSE(ShapeRegistry::Get().Find("stand", &found)) << "names are matched exactly";
  ASSERT_TRUE(ShapeRegistry::Get().Find("Cube", &found));
  EXPECT_EQ(found, MeshShape::Cube);

  // Defaults by slot, the last one for slots beyond; the source's own colours win slot by slot.
  MeshSource s = Source(stand, {2, 2, 4});
  EXPECT_EQ(SlotColor(s, 0), kStandPalette[0]);
  // Slot 5 lies beyond the palette of two and takes its last entry.
  EXPECT_EQ(SlotColor(s, 5), kStandPalette[1]);
  const Color own(0.1f, 0.2f, 0.3f);
  s.colors = {own};
  EXPECT_EQ(SlotColor(s, 0), own);
  // With one colour of its own, the source covers slot 0 only. Slot 1 falls back to the shape's
  // palette, not to the source's last colour.
  EXPECT_EQ(SlotColor(s, 1), kStandPalette[1]);
  Mesh m = Build(s);
  const MeshPart* top = m.FindPart("top");
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->vertexCount, 0u);
  // A part owns one unbroken run of vertices, so a range test is enough to tell top from base.
  // Base vertices must carry the source's own colour and top vertices the palette's second one.
  for (uint32_t v = 0; v < m.vertexCount(); ++v) {
    const bool inTop = v >= top->firstVertex && v < top->firstVertex + top->vertexCount;
    EXPECT_EQ(m.colors[v], inTop ? kStandPalette[1] : own) << v;
  }
  EXPECT_EQ(SlotColor(Source(MeshShape::Cube, {1, 1, 1}), 3), Color(1, 1, 1)) << "primitives are white";
}

TEST(ShapeRegistryTest, AParameterReadsItsDefaultUntilSetAndBuildersSeeItInRange) {
  const int taper = Stand().taper;
  ASSERT_GE(taper, 0);
  EXPECT_EQ(ShapeRegistry::Get().FindParameter("taper"), taper);
  EXPECT_EQ(ShapeRegistry::Get().FindParameter("lean"), -1);
  MeshSource plain = Source(Stand().shape, {2, 2, 4});
  EXPECT_FLOAT_EQ(plain.Parameter(taper), 0.5f);
  EXPECT_FLOAT_EQ(plain.Parameter(kMaxShapeParameters), 0) << "no such slot";

  // Setting the default is no change at all: the same key, the same mesh.
  MeshSource same = Tapered(plain, 0.5f);
  EXPECT_EQ(same, plain);
  // Equal sources must hash alike, or a hashed lookup would miss an entry that compares equal.
  EXPECT_EQ(MeshSourceHash{}(same), MeshSourceHash{}(plain));
  MeshSource wide = Tapered(plain, 0.8f);
  EXPECT_FLOAT_EQ(wide.Parameter(taper), 0.8f);
  EXPECT_NE(wide, plain);
  // The base fills the full width of 2 whatever the taper, so the bounds of the whole cannot show
  // the change. The top has to be measured alone.
  EXPECT_NEAR(Build(InRange(wide)).bounds.size.x, 2, 1e-5f);
  // Naming a part makes Build return that part only. For a width of 2 the result is twice the
  // taper: 1.0 at 0.5 and 1.6 at 0.8.
  auto topWidth = [](const MeshSource& s) {
    MeshSource top = s;
    top.part = "top";
    return Build(top).bounds.size.x;
  };
  EXPECT_NEAR(topWidth(plain), 1.0f, 1e-5f);
  EXPECT_NEAR(topWidth(wide), 1.6f, 1e-5f);

  // Out of range is clamped for the builder, and a value that is not a number reads the lowest.
  EXPECT_NEAR(topWidth(Tapered(plain, 5)), 1.8f, 1e-5f);
  EXPECT_NEAR(topWidth(Tapered(plain, -1)), 0.2f, 1e-5f);
  EXPECT_NEAR(topWidth(Tapered(plain, std::numeric_limits<float>::quiet_NaN())), 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(InRange(Tapered(plain, 5)).Parameter(taper), 0.9f);
}

TEST(ShapeRegistryTest, ANameIsTakenOnceAndBadRegistrationsAreRefusedWithOneLineEach) {
  // Stand() has to run before the captures start, so that the first registration is already in
  // place and what follows is a repeat.
  const StandShape& stand = Stand();
  ShapeRegistry& r = ShapeRegistry::Get();
  LogCapture cap;
  // The same registration again is harmless: a game may register from every entry point.
  EXPECT_EQ(r.Register("Stand", BuildStand, kStandPalette), stand.shape);
  EXPECT_EQ(r.RegisterParameter("taper", 0.5f, 0.1f, 0.9f), stand.taper);
  EXPECT_TRUE(cap.Lines().empty());

  struct Case {
    const char* what;
    std::function<void()> call;
    const char* line;
  };
  const Color grey(0.5f, 0.5f, 0.5f);
  // Two outcomes are told apart. A name already taken gives back the existing shape or index,
  // while a refused registration gives MeshShape::Asset or -1. In the "lean" row the default of 2
  // lies outside 0 to 1.
  const Case cases[] = {
      {"a taken name, another builder",
       [&] { EXPECT_EQ(r.Register("Stand", BuildOther, kStandPalette), stand.shape); },
       "Shape 'Stand' is registered twice"},
      {"a primitive's name",
       [&] {
         EXPECT_EQ(r.Register("Cube", BuildOther, {&grey, 1}), MeshShape::Cube);
       },
       "Shape 'Cube' is registered twice"},
      {"no builder",
       [&] {
         EXPECT_EQ(r.Register("Hollow", nullptr, {&grey, 1}), MeshShape::Asset);
       },
       "Shape 'Hollow' is refused"},
      {"no colour", [&] { EXPECT_EQ(r.Register("Pale", BuildOther, {}), MeshShape::Asset); },
       "Shape 'Pale' is refused"},
      {"a taken parameter, other values",
       [&] { EXPECT_EQ(r.RegisterParameter("taper", 0.4f, 0, 1), stand.taper); },
       "Shape parameter 'taper' is registered twice"},
      {"a default out of range", [&] { EXPECT_EQ(r.RegisterParameter("lean", 2, 0, 1), -1); },
       "Shape parameter 'lean' is refused"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps the lines of earlier cases out of the count, so exactly
    // one line must come from this call.
    LogCapture one;
    c.call();
    ASSERT_EQ(one.Lines().size(), 1u) << c.what;
    EXPECT_EQ(one.Count(c.line), 1) << c.what;
  }
  // BuildOther was offered under the same name above and must not have replaced the builder;
  // meshes of this shape would otherwise change form.
  EXPECT_EQ(r.Builder(stand.shape), &BuildStand) << "the first registration stays";
  MeshShape none;
  // Refused names leave no trace: neither can be looked up afterwards.
  EXPECT_FALSE(r.Find("Hollow", &none));
  EXPECT_EQ(r.FindParameter("lean"), -1);
}

TEST(MeshParameters, BadSizesAndCountsStillGiveAValidMesh) {
  LogCapture cap;
  for (MeshShape shape : {MeshShape::Sphere, MeshShape::Capsule, Stand().shape, MeshShape::Cylinder}) {
    // Width is zero, height negative, the segment count negative and the row count huge, all in
    // one source. Only the depth of 3 is usable.
    MeshSource s = Source(shape, {0, -2, 3}, -5, 100000);
    Mesh m = Build(s);
    ASSERT_GT(m.triangleCount(), 0u) << ShapeName(shape);
    // An index at or past the vertex count would read outside the vertex data when drawn.
    for (size_t i = 0; i < m.indexCount(); ++i) ASSERT_LT(m.Index(i), m.vertexCount());
    // One sum checks three coordinates, since a NaN or an infinity in any of them keeps the sum
    // from being finite.
    for (const Vec3& p : m.positions) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
  }
  // Four shapes give four lines: one for each build, although two of the sizes are bad each time.
  EXPECT_EQ(cap.Count("below 1 mm"), 4);
  Mesh capped = Build(Source(MeshShape::Cylinder, {1, 1, 1}, 1000000));
  // The bound is 4608 vertices, far below what a million segments would need, so it holds only if
  // the count is capped.
  EXPECT_LE(capped.vertexCount(), 6u * 256u * 3u);
}

// ---------------------------------------------------------------- the library

class MeshLibraryTest : public ::testing::Test {
 protected:
  Engine engine;
  // Members are initialised in the order they are declared, so Current() is asked only once this
  // test's engine exists. Keep the engine first. The exact size checks below also need the library
  // to start out empty.
  MeshLibrary& library = MeshLibrary::Current();
};

TEST_F(MeshLibraryTest, EqualSourcesShareOneMesh) {
  MeshSource a = Source(Stand().shape, {4, 2, 14});
  MeshSource b = a;
  const Mesh* first = library.Get(a);
  ASSERT_NE(first, nullptr);
  // The pointers are compared, not the contents: the second lookup must return the mesh already
  // built.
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
  const MeshSource base = Source(Stand().shape, {4, 3, 1}, 6);
  // Nine copies of one source, each then changed in a single field. BuildStand does not read
  // segments, rows or seed, so some of these meshes come out with the same geometry; they must
  // still be separate entries, because the key is the source and not the result.
  std::vector<MeshSource> changed(9, base);
  changed[0].shape = MeshShape::Cube;
  changed[1].size.y = 3.5f;
  changed[2].segments = 8;
  changed[3].rows = 3;
  changed[4].seed = 5;
  changed[5].colors = {Color(1, 0, 0)};
  changed[6] = Tapered(base, 0.3f);
  changed[7].twoSided = !base.twoSided;
  // The asset name in the next entry does not stop a mesh from being built, as that source's shape
  // is still the stand.
  changed[8].asset = "stand";
  const Mesh* original = library.Get(base);
  ASSERT_NE(original, nullptr);
  std::vector<const Mesh*> seen{original};
  for (size_t i = 0; i < changed.size(); ++i) {
    const Mesh* m = library.Get(changed[i]);
    ASSERT_NE(m, nullptr) << i;
    // Comparing with everything seen so far also catches two changed sources that share a mesh
    // with each other and not just with the base.
    for (const Mesh* other : seen) EXPECT_NE(m, other) << "field " << i;
    seen.push_back(m);
  }
  // The base and its nine variations.
  EXPECT_EQ(library.size(), 10u);
  // Looking them up again builds nothing new.
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_EQ(library.Get(changed[i]), seen[i + 1]);
  EXPECT_EQ(library.size(), 10u);
}

TEST_F(MeshLibraryTest, PartsAreMeshesOfTheirOwn) {
  MeshSource whole = Source(Stand().shape, {1, 1.8f, 1});
  MeshSource top = whole;
  top.part = "top";
  const Mesh* stand = library.Get(whole);
  const Mesh* piece = library.Get(top);
  ASSERT_NE(stand, nullptr);
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(stand, piece);
  const MeshPart* part = stand->FindPart("top");
  ASSERT_NE(part, nullptr);
  // The part built alone has as many vertices as its run in the whole mesh, so nothing of the base
  // comes along.
  EXPECT_EQ(piece->vertexCount(), part->vertexCount);
  // For a height of 1.8 the pivot is at y = 0.9. The piece is built relative to it and so reaches
  // up to 0.9; adding the pivot gives the 1.8 of the whole.
  EXPECT_NEAR(piece->bounds.max().y + part->pivot.y, 1.8f, 1e-5f) << "the piece stands at its pivot";
}

TEST_F(MeshLibraryTest, AssetsUnknownPartsAndUnregisteredShapesGiveNothingWithOneWarningEach) {
  LogCapture cap;
  MeshSource asset;
  asset.asset = "model_v2";
  MeshSource missing = Source(Stand().shape, {1, 1, 1});
  missing.part = "tail";
  MeshSource unregistered = Source(MeshShape{60000}, {1, 1, 1});
  // Three rounds show that a failure is remembered: every lookup gives null, but only the first
  // one warns. Without that, a renderer asking each frame would flood the log.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(library.Get(asset), nullptr);
    EXPECT_EQ(library.Get(missing), nullptr);
    EXPECT_EQ(library.Get(unregistered), nullptr);
  }
  EXPECT_EQ(cap.Count("'model_v2'"), 1);
  EXPECT_EQ(cap.Count("Stand has no part 'tail'"), 1);
  EXPECT_EQ(cap.Count("no shape is registered at index 60000"), 1);
  EXPECT_STREQ(ShapeName(MeshShape{60000}), "");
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
  // The content names the shape as text, so it must be registered before the scene is loaded.
  const StandShape& stand = Stand();
  namespace fs = std::filesystem;
  std::string root = (fs::path(testing::TempDir()) / "mesh_test_XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; root then
  // holds the real directory name.
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // before LoadScene reads it.
  std::ofstream(fs::path(root) / "stand.json") << R"({ "objects": [
    { "name": "Stand", "components": [
      { "type": "MeshRenderer", "mesh": { "shape": "Stand", "size": [3, 1.5, 10], "segments": 12, "rows": 2,
        "colors": [[0.2, 0.1, 0.05, 1], "#E0B040"], "taper": 0.25 } } ] },
    { "name": "Top", "components": [
      { "type": "MeshRenderer", "mesh": { "shape": "Stand", "size": [1, 1.7, 1], "part": "top" } } ] },
    { "name": "Box", "components": [ { "type": "MeshRenderer", "mesh": { "shape": "Cube" } } ] }
  ] })";
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  LoadContext ctx(root, registry);
  ASSERT_TRUE(LoadScene("stand.json", engine.ActiveScene(), ctx));
  std::vector<GameObject*> roots = engine.ActiveScene().GetRootGameObjects();
  ASSERT_EQ(roots.size(), 3u);
  const MeshSource& whole = roots[0]->GetComponent<MeshRenderer>()->mesh;
  EXPECT_EQ(whole.shape, stand.shape);
  EXPECT_EQ(whole.rows, 2);
  ASSERT_EQ(whole.colors.size(), 2u);
  EXPECT_FLOAT_EQ(whole.colors[0].g, 0.1f);
  EXPECT_FLOAT_EQ(whole.Parameter(stand.taper), 0.25f);
  const Mesh* mesh = library.Get(whole);
  ASSERT_NE(mesh, nullptr);
  EXPECT_NEAR(mesh->bounds.size.z, 10, 1e-4f);
  // A copy, because whole refers to the source inside the component and naming a part there would
  // change what that renderer draws.
  MeshSource wholeTop = whole;
  wholeTop.part = "top";
  const Mesh* topOfWhole = library.Get(wholeTop);
  ASSERT_NE(topOfWhole, nullptr);
  // The depth of 10 times the taper of 0.25 gives 2.5; the default of 0.5 would give 5.
  EXPECT_NEAR(topOfWhole->bounds.size.z, 2.5f, 1e-4f) << "a quarter of the depth: the content's taper";

  const MeshSource& top = roots[1]->GetComponent<MeshRenderer>()->mesh;
  EXPECT_EQ(top.part, "top");
  EXPECT_FLOAT_EQ(top.Parameter(stand.taper), 0.5f) << "a parameter content leaves out keeps its default";
  ASSERT_NE(library.Get(top), nullptr);
  EXPECT_EQ(roots[2]->GetComponent<MeshRenderer>()->mesh.shape, MeshShape::Cube);
  // With an error code passed in, a failed removal does not throw and so cannot fail the test.
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
