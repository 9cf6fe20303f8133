// The game's built shapes: the hull, its rigging, the props, the islands and the crew's figure,
// checked like every registered shape, and what the game relies on beyond that: the hull's flat
// walkable deck, the pieces a game moves, seeded islands and rocks, and content naming them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshRendererSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/render/mesh/ShapeRegistry.h"
#include "game/render/GameShapes.h"
#include "tests/common/MeshShapeSuite.h"

using namespace engine;
using namespace meshtest;

namespace {

// The first call registers the shapes, and later calls return the same set. Test tables call this
// while they are being filled, before any test body runs, so no shape here may wait for a running
// Engine.
const game::GameShapes& G() {
  return game::RegisterShapes();
}

// Takes the source by value and returns the copy, so calls nest to set several parameters and the
// caller's source keeps its own.
MeshSource With(MeshSource s, int slot, float value) {
  s.SetParameter(slot, value);
  return s;
}

MeshSource WithBillow(MeshSource s, float billow, bool twoSided) {
  s.SetParameter(G().billow, billow);
  s.twoSided = twoSided;
  return s;
}

// One row per shape: its source, whether its surface is closed, the corners of the box it must
// fill, and a vector with 1 on the axes where that box is checked. Flag and Humanoid leave z out,
// and Island checks just its height because its shore is random along x and z.
std::vector<ShapeCase> Cases() {
  const game::GameShapes& g = G();
  const Vec3 all(1), xy(1, 1, 0), y(0, 1, 0);
  // The rail's highest point, at the ends, is depth times one plus bulwark plus sheer. The depth
  // is 2 and 0.25 is the sheer a hull has when none is set; BluffHull sets sheer to 0, so its top
  // drops that term. Billow is likewise a share of width: 0.12 of a sail 4 wide gives the 0.48 in
  // its row.
  const float railTop = 2 * (1 + game::kHullBulwark + 0.25f);
  return {
      {"Hull", Source(g.hull, {4, 2, 14}), true, {-2, 0, -7}, {2, railTop, 7}, all},
      {"BluffHull",
       With(With(With(Source(g.hull, {5, 1.5f, 9}, 8, 2), g.bow, 1), g.stern, 0.2f), g.sheer, 0),
       true,
       {-2.5f, 0, -4.5f},
       {2.5f, 1.5f * (1 + game::kHullBulwark), 4.5f},
       all},
      {"Mast", Source(g.mast, {6, 10, 0.4f}, 8), true, {-3, 0, -0.2f}, {3, 10, 0.2f}, all},
      {"Sail",
       WithBillow(Source(g.sail, {4, 3, 1}, 8, 6), 0.12f, false),
       false,
       {-2, -3, 0},
       {2, 0, 0.48f},
       all},
      {"TwoSidedSail",
       WithBillow(Source(g.sail, {4, 3, 1}, 4, 4), 0.2f, true),
       false,
       {-2, -3, 0},
       {2, 0, 0.8f},
       all},
      {"Flag", WithBillow(Source(g.flag, {2, 1, 1}, 8), 0.1f, false), false, {0, -0.5f, 0}, {2, 0.5f, 0}, xy},
      {"Cannon", Source(g.cannon, {1, 0.8f, 1.6f}, 12), true, {-0.5f, 0, -0.8f}, {0.5f, 0.8f, 0.8f}, all},
      {"Crate", Source(g.crate, {1, 0.8f, 1.2f}), true, {-0.5f, 0, -0.6f}, {0.5f, 0.8f, 0.6f}, all},
      {"Barrel", Source(g.barrel, {0.8f, 1.2f, 0.8f}, 12), true, {-0.4f, 0, -0.4f}, {0.4f, 1.2f, 0.4f}, all},
      {"Coin", Source(g.coin, {1, 0.12f, 1}, 16), true, {-0.5f, -0.06f, -0.5f}, {0.5f, 0.06f, 0.5f}, all},
      {"Island", Seeded(Source(g.island, {40, 6, 30}), 7), true, {-20, 0, -15}, {20, 6, 15}, y},
      {"Rock", Seeded(Source(g.rock, {3, 2, 2.5f}), 3), true, {-1.5f, 0, -1.25f}, {1.5f, 2, 1.25f}, all},
      {"Sea",
       With(Source(g.sea, {700, 1, 700}, 110), g.reach, 250),
       false,
       {-350, 0, -350},
       {350, 0, 350},
       all},
      // Odd counts, unequal cells and a box whose corners fall between the rays.
      {"NarrowSea",
       With(Source(g.sea, {60, 1, 200}, 9, 31), g.reach, 40),
       false,
       {-30, 0, -100},
       {30, 0, 100},
       all},
      {"Humanoid",
       Source(g.humanoid, {1, 1.8f, 1}, 6),
       true,
       {-0.255f * 1.8f, 0, 0},
       {0.255f * 1.8f, 1.8f, 0},
       xy},
  };
}

// The same table feeds two suites: the first takes every row, the second just those ClosedCases
// lets through, since sheets such as the sail and the sea have open edges by design.
INSTANTIATE_TEST_SUITE_P(GameShapesTable, MeshShapes, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(GameShapesTable, MeshClosedShapes, ::testing::ValuesIn(ClosedCases(Cases())),
                         CaseName);

// Looks each name up in the registry and compares the result with the handle the game holds. A
// renamed shape would still build from code, but content that spells the old name would stop
// loading.
TEST(GameShapes, EveryShapeAndParameterIsRegisteredUnderTheNameContentUses) {
  const game::GameShapes& g = G();
  const std::pair<const char*, MeshShape> shapes[] = {
      {"Hull", g.hull},     {"Mast", g.mast},   {"Sail", g.sail},         {"Flag", g.flag},
      {"Cannon", g.cannon}, {"Crate", g.crate}, {"Barrel", g.barrel},     {"Coin", g.coin},
      {"Island", g.island}, {"Rock", g.rock},   {"Humanoid", g.humanoid}, {"Sea", g.sea}};
  for (const auto& [name, shape] : shapes) {
    MeshShape found;
    ASSERT_TRUE(ShapeRegistry::Get().Find(name, &found)) << name;
    EXPECT_EQ(found, shape) << name;
    EXPECT_NE(ShapeRegistry::Get().Builder(shape), nullptr) << name;
  }
  const std::pair<const char*, int> parameters[] = {
      {"sheer", g.sheer}, {"bow", g.bow}, {"stern", g.stern}, {"billow", g.billow}, {"reach", g.reach}};
  for (const auto& [name, slot] : parameters) {
    // A slot below zero would mean the parameter never got a place, so this stops before the
    // lookup is compared with it.
    ASSERT_GE(slot, 0) << name;
    EXPECT_EQ(ShapeRegistry::Get().FindParameter(name), slot) << name;
  }
  // The capture starts after the first registration, so it sees the second call alone. That call
  // must return the same object and log nothing, because G() runs it again and again.
  LogCapture cap;
  EXPECT_EQ(&game::RegisterShapes(), &g);
  EXPECT_TRUE(cap.Lines().empty()) << "registering again is harmless";
}

// ---------------------------------------------------------------- sheets

TEST(GameSheets, SailsAndFlagsLookAftAndATwoSidedSailHasABackFaceForEveryFrontFace) {
  // Aft is -z. A dot product above 0.3 lets a billowed face lean up to about 72 degrees from
  // straight aft, but none may turn edge-on or face ahead.
  for (const MeshSource& s : {WithBillow(Source(G().sail, {4, 3, 1}, 6), 0.15f, false),
                              WithBillow(Source(G().flag, {2, 1, 1}, 8), 0.1f, false)}) {
    Mesh m = Build(s);
    for (const Triangle& t : Triangles(m))
      ASSERT_GT(glm::dot(glm::normalize(t.Normal()), DVec3(0, 0, -1)), 0.3) << ShapeName(s.shape);
  }
  MeshSource one = WithBillow(Source(G().sail, {4, 3, 1}, 6, 4), 0.15f, false);
  MeshSource two = one;
  two.twoSided = true;
  Mesh front = Build(one), both = Build(two);
  ASSERT_EQ(both.triangleCount(), 2 * front.triangleCount());
  int aft = 0, ahead = 0;
  // Counts by the sign of the normal's z. A triangle seen edge-on has z of zero and counts as
  // ahead, as does its twin, so the two totals below would no longer match.
  for (const Triangle& t : Triangles(both)) (t.Normal().z < 0 ? aft : ahead)++;
  EXPECT_EQ(aft, static_cast<int>(front.triangleCount()));
  EXPECT_EQ(ahead, static_cast<int>(front.triangleCount()));
}

// ---------------------------------------------------------------- the sea

// The sea's sheets: the shipped one, odd counts with unequal cells, and a reach past the sides.
std::vector<MeshSource> SeaSheets() {
  // The order matters: the plane comparison below treats the first two as sheets that end far
  // beyond their reach, and takes the first as the one held to a triangle budget.
  return {With(Source(G().sea, {700, 1, 700}, 110), G().reach, 250),
          With(Source(G().sea, {60, 1, 200}, 9, 31), G().reach, 40),
          With(Source(G().sea, {100, 1, 60}, 20, 12), G().reach, 45)};
}

// Twice the area the triangles cover, seen from above (positive when they face +y).
double TopArea(const Triangle& t) {
  // This is the y part of the cross product of b - a and c - a. With a at the origin, b at z = 1
  // and c at x = 1 it gives 1 * 1 - 0 = 1, twice the area of 0.5; swapping b and c gives -1.
  return (t.b.z - t.a.z) * (t.c.x - t.a.x) - (t.b.x - t.a.x) * (t.c.z - t.a.z);
}

// Rests on winding: two neighbours that face the same way run their shared edge in opposite
// directions. An inner edge is therefore found once each way, and an open edge has no reverse.
TEST(GameSea, EveryInnerEdgeJoinsTwoTrianglesAndTheOpenEdgesRunRoundTheBox) {
  for (const MeshSource& s : SeaSheets()) {
    Mesh m = Build(s);
    // Each edge by its two ends' indices, counted in the direction each triangle runs it.
    std::map<std::pair<uint32_t, uint32_t>, int> runs;
    for (const Triangle& t : Triangles(m))
      for (auto [p, q] : {std::pair{t.i, t.j}, std::pair{t.j, t.k}, std::pair{t.k, t.i}}) ++runs[{p, q}];
    // Positions are keyed by their exact floats. Two vertices in one place would give a shared
    // edge two different index pairs, and a joined seam would then look open.
    std::map<std::tuple<float, float, float>, int> at;
    for (const Vec3& p : m.positions) ++at[{p.x, p.y, p.z}];
    EXPECT_EQ(at.size(), m.vertexCount()) << "no two vertices in one place, so edges meet by index";
    // The tolerance grows with the sheet: 0.07 for a width of 700, 0.006 for a width of 60.
    const float hx = 0.5f * s.size.x, hz = 0.5f * s.size.z, tol = 1e-4f * s.size.x;
    double open = 0;
    int stray = 0;
    for (const auto& [edge, count] : runs) {
      ASSERT_EQ(count, 1) << "an edge run twice the same way: a fold";
      // Finding the reverse marks an inner edge. Where one long edge meets two shorter ones at a
      // midpoint, none of the three has a reverse, so such a crack falls through to the side check
      // and is counted as stray.
      if (runs.count({edge.second, edge.first})) continue;
      const Vec3 &a = m.positions[edge.first], &b = m.positions[edge.second];
      // Both ends must lie on the same side of the box. An edge cutting across a corner has its
      // ends on two different sides and is not accepted.
      const bool onSide = (std::abs(std::abs(a.x) - hx) < tol && std::abs(a.x - b.x) < tol) ||
                          (std::abs(std::abs(a.z) - hz) < tol && std::abs(a.z - b.z) < tol);
      if (onSide)
        open += glm::length(DVec3(a - b));
      else
        ++stray;
    }
    EXPECT_EQ(stray, 0) << ShapeName(s.shape) << " " << s.size.x << ": open edges inside, a crack";
    // The open edges must add up to the perimeter, 2 * (700 + 700) = 2800 for the first sheet, so
    // no stretch of the border is missing.
    EXPECT_NEAR(open, 2.0 * (s.size.x + s.size.z), 1e-3 * s.size.x);
    double area = 0;
    for (const Triangle& t : Triangles(m)) {
      ASSERT_GT(TopArea(t), 0) << "every triangle faces up";
      area += TopArea(t) / 2;
    }
    // Since no triangle has negative area, overlaps cannot cancel out. A gap makes the sum too
    // small and a doubled patch makes it too large.
    EXPECT_NEAR(area, double(s.size.x) * s.size.z, 1e-4 * s.size.x * s.size.z) << "the box, covered once";
  }
}

// Builds a plane from the same source, changing nothing but the shape, and splits both meshes by
// distance from the centre: inside the reach the triangles must match exactly, outside it the sea
// must have far fewer.
TEST(GameSea, WithinReachItIsThePlaneCellForCellAndBeyondItHasFewTriangles) {
  const std::vector<MeshSource> sheets = SeaSheets();
  for (size_t n = 0; n < sheets.size(); ++n) {
    const MeshSource& s = sheets[n];
    const float reach = s.Parameter(G().reach);
    MeshSource plane = s;
    plane.shape = MeshShape::Plane;
    const Mesh sea = Build(s), grid = Build(plane);
    using Corners = std::tuple<float, float, float, float, float, float>;
    // The corners stay in their order, so a triangle in the right place but wound the other way,
    // or started from another corner, does not match. They are compared as exact floats, so the
    // sea has to place its inner vertices just where the plane does.
    const auto corners = [](const Triangle& t) {
      return Corners{float(t.a.x), float(t.a.z), float(t.b.x), float(t.b.z), float(t.c.x), float(t.c.z)};
    };
    std::set<Corners> seaTriangles;
    for (const Triangle& t : Triangles(sea)) seaTriangles.insert(corners(t));
    // How near the centre a triangle comes.
    const auto nearest = [](const Triangle& t) {
      // Measured at the corners alone, so a triangle with one corner inside the reach counts as
      // near and has to match the plane.
      return std::min({glm::length(t.a), glm::length(t.b), glm::length(t.c)});
    };
    int near = 0, missing = 0, farGrid = 0, farSea = 0;
    for (const Triangle& t : Triangles(grid)) {
      if (nearest(t) >= reach) {
        ++farGrid;
        continue;
      }
      ++near;
      missing += !seaTriangles.count(corners(t));
    }
    for (const Triangle& t : Triangles(sea)) farSea += nearest(t) >= reach;
    EXPECT_GT(near, 0) << n;
    EXPECT_EQ(missing, 0) << n << ": a cell near the centre is not the plane's, in place and winding";
    // The shipped sea and the narrow one reach well short of their ends.
    if (n < 2) {
      // With 3000 plane triangles beyond reach, the sea may have at most 999. The third sheet is
      // left out: its reach of 45 passes its half depth of 30 and stops just 5 short of its ends
      // in x, so there is little left to save.
      EXPECT_LT(farSea * 3, farGrid) << n << ": " << farSea << " beyond reach, the plane has " << farGrid;
    }
  }
  // The plane needs two triangles for each of 110 by 110 cells, 24200 in all; the sea must stay
  // under 12100.
  EXPECT_LT(Build(sheets[0]).triangleCount(), 110u * 110u) << "less than half the plane's";
}

// Sets no reach, so the default has to leave the grid whole: the same vertices, uvs and index
// order, not just the same surface.
TEST(GameSea, ByDefaultItIsThePlaneItself) {
  MeshSource sea = Source(G().sea, {100, 1, 50}, 20, 10), plane = sea;
  plane.shape = MeshShape::Plane;
  const Mesh a = Build(sea), b = Build(plane);
  // The counts are checked first because the loops below index both meshes by the first one's
  // counts.
  ASSERT_EQ(a.vertexCount(), b.vertexCount());
  ASSERT_EQ(a.indexCount(), b.indexCount());
  for (size_t v = 0; v < a.vertexCount(); ++v) {
    ASSERT_EQ(a.positions[v], b.positions[v]) << v;
    ASSERT_EQ(a.uvs[v], b.uvs[v]) << v;
  }
  for (size_t i = 0; i < a.indexCount(); ++i) ASSERT_EQ(a.Index(i), b.Index(i)) << i;
}

// ---------------------------------------------------------------- the hull's deck

class GameHullDeck : public ::testing::TestWithParam<MeshSource> {};

// Casts down at a grid of points inside the outline that DeckOf reports, so the outline used by
// game code is held against the mesh that is drawn. The topmost hit must be the deck, which also
// shows that nothing stands over it.
TEST_P(GameHullDeck, DeckIsFlatAtTheDepthAllOverItsOutline) {
  const MeshSource& s = GetParam();
  game::HullDeck deck = game::DeckOf(s);
  EXPECT_FLOAT_EQ(deck.height, s.size.y);
  EXPECT_GT(deck.sternZ, -s.size.z / 2);
  EXPECT_LT(deck.bowZ, s.size.z / 2);
  EXPECT_GT(deck.wall, 0);
  Mesh m = Build(s);
  auto tris = Triangles(m);
  int samples = 0;
  for (int iz = 0; iz <= 40; ++iz) {
    float z = deck.sternZ + (deck.bowZ - deck.sternZ) * static_cast<float>(iz) / 40;
    for (int ix = -10; ix <= 10; ++ix) {
      float x = deck.HalfWidthAt(z) * static_cast<float>(ix) / 10;
      // Points at ix of -10 and 10 lie right on the outline, where a ray could strike the rail;
      // the margin of 0.01 drops them. The y passed is 0 although the deck is higher, as the
      // outline is a matter of x and z.
      if (!deck.Contains({x, 0, z}, 0.01f)) continue;
      auto hit = TopHit(tris, x, z);
      ASSERT_TRUE(hit) << x << ", " << z;
      EXPECT_NEAR(hit->first, deck.height, 1e-4) << x << ", " << z;
      EXPECT_GT(hit->second.y, 0.9999) << x << ", " << z;
      ++samples;
    }
  }
  // The grid has 41 * 21 = 861 points and some are skipped, so this keeps the test from passing
  // when nearly all of them are.
  EXPECT_GT(samples, 300);
}

TEST_P(GameHullDeck, JustOutsideTheOutlineStandsTheRail) {
  const MeshSource& s = GetParam();
  game::HullDeck deck = game::DeckOf(s);
  Mesh m = Build(s);
  auto tris = Triangles(m);
  for (int iz = 1; iz < 10; ++iz) {
    float z = deck.sternZ + (deck.bowZ - deck.sternZ) * static_cast<float>(iz) / 10;
    // Half a wall thickness beyond the outline is the middle of the rail, clear of both its faces.
    // The loop leaves out the two ends, where the deck stops.
    float x = deck.HalfWidthAt(z) + 0.5f * deck.wall;
    EXPECT_FALSE(deck.Contains({x, 0, z}));
    auto hit = TopHit(tris, x, z);
    ASSERT_TRUE(hit);
    // The rail rises kHullBulwark times the depth above the deck before any sheer is added; the
    // factor 0.9 leaves a little slack.
    EXPECT_GT(hit->first, deck.height + 0.9f * game::kHullBulwark * s.size.y) << z;
  }
}

// A hull with default parameters, one with bow, stern and sheer pushed high, and a small one with
// few segments and a single row, where a coarse outline is most likely to part from the mesh.
INSTANTIATE_TEST_SUITE_P(GameHullDeckTable, GameHullDeck,
                         ::testing::Values(Source(G().hull, {4, 2, 14}),
                                           With(With(With(Source(G().hull, {6, 3, 20}, 24, 4), G().bow, 0.9f),
                                                     G().stern, 0.95f),
                                                G().sheer, 0.6f),
                                           Source(G().hull, {1.2f, 0.5f, 3}, 6, 1)));

// Each station holds a position along the hull in x and the deck's half width there in y, running
// from stern to bow, so the last one closes to zero.
TEST(GameHullDeckOutline, NarrowsToThePointOfTheBowAndIsWidestAmidships) {
  game::HullDeck deck = game::DeckOf(Source(G().hull, {4, 2, 14}));
  ASSERT_GE(deck.stations.size(), 3u);
  EXPECT_FLOAT_EQ(deck.stations.back().y, 0);
  float widest = 0, widestZ = 0;
  for (const Vec2& st : deck.stations)
    if (st.y > widest) std::tie(widest, widestZ) = std::tuple(st.y, st.x);
  EXPECT_NEAR(widestZ, 0, 1e-4f);
  // Half the beam is 2. The deck must be narrower than that because the wall takes its share, yet
  // the wall may not eat as much as 0.3.
  EXPECT_LT(widest, 2.0f);
  EXPECT_GT(widest, 1.7f);
  EXPECT_EQ(deck.HalfWidthAt(deck.bowZ + 0.01f), 0);
  EXPECT_EQ(deck.HalfWidthAt(deck.sternZ - 0.01f), 0);
  // The margin shrinks the outline. The half width is under 2, so a margin of 2.5 shuts out even
  // the centre, while a margin of 1 leaves it in.
  EXPECT_FALSE(deck.Contains({0, 0, 0}, 2.5f));
  EXPECT_TRUE(deck.Contains({0, 0, 0}, 1.0f));
  // A shape that is no hull gives an outline without stations, so callers can test for that
  // instead of checking the shape.
  EXPECT_TRUE(game::DeckOf(Source(MeshShape::Cube, {1, 1, 1})).stations.empty());
}

// What the crew walks on: the deck a navigation surface finds in the drawn hull.
TEST(GameHullDeckNav, AHullDeckIsWalkableAtDeckHeightAndAMastIsNot) {
  Engine e;
  auto drawn = [](const char* name, Transform* parent, MeshShape shape, Vec3 size, Vec3 position) {
    auto* g = GameObject::Create(name, parent);
    g->transform().SetLocalPosition(position);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh.shape = shape;
    r->mesh.size = size;
    g->AddComponent<NavMeshRendererSource>();
  };
  auto* ship = GameObject::Create("Ship");
  ship->transform().SetPosition({0, 0, 50});  // not at the origin: the surface works in its own frame
  // The keel is at -1 and the depth is 1.6, which puts the deck at 0.6. The mast is 8 tall and
  // centred at 4.6, so its foot stands at 0.6, right on the deck.
  drawn("Hull", &ship->transform(), G().hull, {4, 1.6f, 12}, {0, -1, 0});
  drawn("Mast", &ship->transform(), MeshShape::Cylinder, {0.6f, 8, 0.6f}, {0, 4.6f, 1});
  auto* surface = ship->AddComponent<NavMeshSurface>();
  // The surface sits on the ship, so gathering from children picks up the hull and the mast.
  surface->collect = NavCollect::Children;
  surface->BuildNavMesh();
  ASSERT_TRUE(surface->hasNavMesh());

  NavMeshHit hit;
  // Asked from y = 2 with a range of 2: the deck is 1.4 below and can be found, while the keel is
  // 3 below and cannot be mistaken for it.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 2, 47}, hit, 2.0f, ~0));
  EXPECT_NEAR(hit.position.y, 0.6f, 0.06f) << "the deck top is at the hull's depth above its keel";
  // The mast stands at z = 51: the nearest walkable point to its centre lies outside it.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0.6f, 51}, hit, 2.0f));
  // The mast is 0.6 across, so its radius is 0.3. Heights are left out of the distance, or a
  // difference in y could hide a point inside the mast.
  EXPECT_GT(glm::distance(Vec2(hit.position.x, hit.position.z), Vec2(0, 51)), 0.3f)
      << "the mast's footprint is cut out of the deck";
  EXPECT_FALSE(NavMesh::SamplePosition({6, 0.6f, 50}, hit, 1.0f)) << "nothing walkable beyond the rail";
}

// ---------------------------------------------------------------- parts

TEST(GameShapeParts, HumanoidPartsSitAtTheirJointsAndBuildAlone) {
  MeshSource whole = Source(G().humanoid, {1, 1.8f, 1}, 6);
  Mesh figure = Build(whole);
  for (const char* name : {"torso", "head", "hat", "armL", "armR", "legL", "legR"}) {
    const MeshPart* part = figure.FindPart(name);
    ASSERT_NE(part, nullptr) << name;
    MeshSource alone = whole;
    alone.part = name;
    Mesh piece = Build(alone);
    ASSERT_EQ(piece.vertexCount(), part->vertexCount) << name;
    ASSERT_EQ(piece.indexCount(), part->indexCount) << name;
    for (uint32_t v = 0; v < part->vertexCount; ++v)
      ASSERT_LT(glm::length(piece.positions[v] + part->pivot - figure.positions[part->firstVertex + v]),
                1e-5f);
    ASSERT_EQ(piece.parts.size(), 1u);
    // A part built alone has its joint at the origin, so turning it turns it about the joint with
    // no further offset.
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
    Bounds b = alone(limb);
    EXPECT_LT(b.max().y, 0.05f) << limb;
    EXPECT_LT(b.min().y, -0.3f) << limb;
  }
  // The leg reaches as far below its joint as the joint is above the ground, which puts the foot
  // at y = 0. The hat's top, added to its pivot, must likewise come to the full height of 1.8.
  EXPECT_NEAR(alone("legR").min().y, -pivot("legR").y, 1e-4f);
  EXPECT_GT(alone("hat").max().y, 0.05f);
  EXPECT_NEAR(alone("hat").max().y + pivot("hat").y, 1.8f, 1e-4f);
}

TEST(GameShapeParts, CannonBarrelTurnsAboutItsAxisAndMastYardsHangWhereSailsGo) {
  Mesh cannon = Build(Source(G().cannon, {1, 0.8f, 1.6f}, 12));
  ASSERT_NE(cannon.FindPart("carriage"), nullptr);
  const MeshPart* barrel = cannon.FindPart("barrel");
  ASSERT_NE(barrel, nullptr);
  MeshSource alone = Source(G().cannon, {1, 0.8f, 1.6f}, 12);
  alone.part = "barrel";
  Bounds b = Build(alone).bounds;
  // Round about its pivot, so aiming it turns it in place; the muzzle is half the length ahead.
  EXPECT_NEAR(b.center.x, 0, 1e-4f);
  EXPECT_NEAR(b.center.y, 0, 1e-4f);
  EXPECT_NEAR(b.max().z, 0.8f, 1e-4f);
  EXPECT_NEAR(barrel->pivot.y + b.max().y, 0.8f, 1e-4f);

  // The last argument, rows, sets the number of yards: 3 gives yard0 to yard2, each higher than
  // the one before, and no yard3.
  MeshSource mast = Source(G().mast, {6, 10, 0.4f}, 8, 3);
  Mesh m = Build(mast);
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

// ---------------------------------------------------------------- seeds, colours and parameters

TEST(GameShapeSeeds, SameSeedSameIslandAndRockOtherSeedOtherShape) {
  for (MeshShape shape : {G().island, G().rock}) {
    MeshSource s = Seeded(Source(shape, {30, 5, 30}), 42);
    Mesh a = Build(s), b = Build(s);
    ASSERT_EQ(a.positions.size(), b.positions.size());
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    for (size_t i = 0; i < a.colors.size(); ++i) ASSERT_EQ(a.colors[i], b.colors[i]);
    Mesh c = Build(Seeded(s, 43));
    EXPECT_NE(a.positions, c.positions) << ShapeName(shape);
  }
}

TEST(GameShapeSeeds, IslandShoreReachesItsRadiusAndThePeakItsHeight) {
  for (int seed : {1, 2, 99}) {
    MeshSource s = Seeded(Source(G().island, {40, 6, 24}, 20, 6), seed);
    Mesh m = Build(s);
    float farthest = 0, top = 0;
    for (const Vec3& p : m.positions) {
      // Dividing by the half sizes 20 and 12 turns the shore's ellipse into a unit circle: the
      // point (12, 9.6) becomes (0.6, 0.8), at distance 1. The shore may touch the ellipse
      // anywhere, so its box alone would not show this.
      farthest = std::max(farthest, std::hypot(p.x / 20, p.z / 12));
      top = std::max(top, p.y);
      ASSERT_GE(p.y, 0);
    }
    EXPECT_NEAR(farthest, 1.0f, 1e-5f) << seed;
    EXPECT_FLOAT_EQ(top, 6.0f) << seed;
  }
}

TEST(GameShapeColours, ContentColoursReplaceTheDefaultsSlotBySlot) {
  MeshSource s = Source(G().hull, {4, 2, 14});
  const Color deck(0.1f, 0.2f, 0.3f);
  // Colours go by position, so slot 0 has to be filled, here with its own default, to reach the
  // deck in slot 1. Slot 2 is not given and must fall back to the hull's palette.
  s.colors = {SlotColor(s, 0), deck};
  EXPECT_EQ(SlotColor(s, 1), deck);
  MeshSource plain = Source(G().hull, {4, 2, 14});
  EXPECT_EQ(SlotColor(s, 2), SlotColor(plain, 2));
  EXPECT_NE(SlotColor(plain, 1), SlotColor(plain, 2)) << "the hull has a palette of its own";
  Mesh m = Build(s);
  game::HullDeck d = game::DeckOf(s);
  int deckVertices = 0;
  // Picks the deck's vertices by an upward normal at deck height; the height test leaves out the
  // top of the rail, which stands higher.
  for (size_t v = 0; v < m.vertexCount(); ++v)
    if (m.normals[v].y > 0.9999f && std::fabs(m.positions[v].y - d.height) < 1e-5f) {
      EXPECT_EQ(m.colors[v], deck);
      ++deckVertices;
    }
  EXPECT_GT(deckVertices, 0);
}

TEST(GameShapeParameters, BadSizesAndCountsStillGiveAValidMesh) {
  LogCapture cap;
  for (MeshShape shape : {G().hull, G().island, G().humanoid, G().mast}) {
    // Zero width, negative height, a negative segment count and a huge row count at once. The
    // builders have to bring these into range, and each of the four shapes logs one line about its
    // size.
    MeshSource s = Source(shape, {0, -2, 3}, -5, 100000);
    Mesh m = Build(s);
    ASSERT_GT(m.triangleCount(), 0u) << ShapeName(shape);
    for (size_t i = 0; i < m.indexCount(); ++i) ASSERT_LT(m.Index(i), m.vertexCount());
    // The sum is finite only if all three parts are, since an infinity or NaN in one carries
    // through.
    for (const Vec3& p : m.positions) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
  }
  EXPECT_EQ(cap.Count("below 1 mm"), 4);
}

// Each variant differs from the base in one field. If the library's key left a field out, two
// sources would share a mesh and an object would be drawn in another's shape. The five variants
// and the base make the 6 meshes expected at the end.
TEST(GameShapeParameters, EachParameterTellsMeshesApart) {
  Engine engine;
  MeshLibrary& library = MeshLibrary::Current();
  const MeshSource base = Source(G().sail, {4, 3, 1}, 6);
  std::vector<MeshSource> changed(5, base);
  changed[0].shape = G().flag;
  changed[1] = With(base, G().sheer, 0.5f);
  changed[2] = With(base, G().bow, 0.5f);
  changed[3] = With(base, G().stern, 0.5f);
  changed[4] = With(base, G().billow, 0.3f);
  std::vector<const Mesh*> seen{library.Get(base)};
  ASSERT_NE(seen[0], nullptr);
  for (size_t i = 0; i < changed.size(); ++i) {
    const Mesh* m = library.Get(changed[i]);
    ASSERT_NE(m, nullptr) << i;
    for (const Mesh* other : seen) EXPECT_NE(m, other) << "field " << i;
    seen.push_back(m);
  }
  EXPECT_EQ(library.size(), 6u);
}

// ---------------------------------------------------------------- content

TEST(GameShapeContent, ContentNamesAShapeAndItsParameters) {
  Engine engine;
  namespace fs = std::filesystem;
  std::string root = (fs::path(testing::TempDir()) / "game_shapes_test_XXXXXX").string();
  // mkdtemp replaces the X's in place, so from here on root holds the folder's real name.
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  // The stream is a temporary that closes at the end of this statement, so the file is fully
  // written before the scene is loaded.
  std::ofstream(fs::path(root) / "ship.json") << R"({ "objects": [
    { "name": "Ship", "components": [
      { "type": "MeshRenderer", "mesh": { "shape": "Hull", "size": [3, 1.5, 10], "segments": 12, "rows": 2,
        "colors": [[0.2, 0.1, 0.05, 1], [0.7, 0.6, 0.4, 1], "#E0B040"], "sheer": 0.4, "bow": 0.2,
        "stern": 0.8 } } ] },
    { "name": "Crewman", "components": [
      { "type": "MeshRenderer", "mesh": { "shape": "Humanoid", "size": [1, 1.7, 1], "part": "armL" } } ] }
  ] })";
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  LoadContext ctx(root, registry);
  ASSERT_TRUE(LoadScene("ship.json", engine.ActiveScene(), ctx));
  std::vector<GameObject*> roots = engine.ActiveScene().GetRootGameObjects();
  ASSERT_EQ(roots.size(), 2u);
  const MeshSource& hull = roots[0]->GetComponent<MeshRenderer>()->mesh;
  EXPECT_EQ(hull.shape, G().hull);
  EXPECT_EQ(hull.rows, 2);
  ASSERT_EQ(hull.colors.size(), 3u);
  EXPECT_FLOAT_EQ(hull.colors[1].g, 0.6f);
  EXPECT_FLOAT_EQ(hull.Parameter(G().sheer), 0.4f);
  EXPECT_FLOAT_EQ(hull.Parameter(G().stern), 0.8f);
  EXPECT_FLOAT_EQ(hull.Parameter(G().billow), 0.12f) << "what content leaves out keeps its default";
  const Mesh* mesh = MeshLibrary::Current().Get(hull);
  ASSERT_NE(mesh, nullptr);
  EXPECT_NEAR(mesh->bounds.size.z, 10, 1e-4f);
  // The sheer of 0.4 from content must reach the mesh: the top is 1.5 times one plus bulwark plus
  // 0.4, while the deck stays at the depth of 1.5.
  EXPECT_NEAR(mesh->bounds.max().y, 1.5f * (1 + game::kHullBulwark + 0.4f), 1e-4f);
  EXPECT_FLOAT_EQ(game::DeckOf(hull).height, 1.5f);

  const MeshSource& arm = roots[1]->GetComponent<MeshRenderer>()->mesh;
  EXPECT_EQ(arm.part, "armL");
  ASSERT_NE(MeshLibrary::Current().Get(arm), nullptr);
  // The error code overload keeps a failed clean-up from throwing and failing the test.
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
