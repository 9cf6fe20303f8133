/*
 * Builds navigation meshes from small scenes of boxes and triangles, then checks queries and
 * agents against positions worked out from that geometry. A fixture creates the objects and builds
 * the surface. Tests then ask the static NavMesh queries directly, or add an agent and step the
 * engine at a fixed 1/64 s. Expected edges are the box edge less the agent radius, so a deck
 * ending at z = 3 is walkable to 2.7. Switching or moving a source shows up in queries only after
 * another BuildNavMesh, whereas moving the surface's parent carries the mesh along without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {
namespace {

// A power of two, so adding it up in a double is exact: 0.5 s is 32 steps and 4 s is 256, with no
// rounding to shift a frame count.
constexpr double kDt = 1.0 / 64.0;
// The deck's walkable area ends the agent radius (0.3) inside its edges and around the
// mast, give or take a voxel.
constexpr float kVoxel = 0.12f;
// Half the mast's 0.6 width in SetUp; the two must change together or InMast tests the wrong
// square.
constexpr float kMastHalf = 0.3f;

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance) {
  // The distance is taken in three dimensions, so an error in height uses up the tolerance as much
  // as one along the ground.
  if (glm::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is "
                                       << glm::distance(actual, expected) << " from (" << expected.x << ", "
                                       << expected.y << ", " << expected.z << ")";
}

// Inside the mast's footprint grown by most of the agent radius: where no agent may stand.
bool InMast(const Vec3& p) {
  // Comes to 0.3 + 0.3 - 0.12 = 0.48. The mesh should end 0.6 from the mast's middle, so a point
  // one voxel too close still passes. Height is ignored.
  const float limit = kMastHalf + 0.3f - kVoxel;
  return std::fabs(p.x) < limit && std::fabs(p.z) < limit;
}

// A segment of a path crosses the mast when any point along it is inside.
bool SegmentCrossesMast(const Vec3& a, const Vec3& b) {
  // Takes 101 samples, both ends included. On a 10-unit segment they are 0.1 apart, against a
  // forbidden square 0.96 wide.
  for (int i = 0; i <= 100; ++i)
    if (InMast(glm::mix(a, b, static_cast<float>(i) / 100.0f))) return true;
  return false;
}

// The box is placed by its center field and not by moving the object, so coordinates are read in
// the parent's frame. A null parent puts the box outside the ship's hierarchy, which the
// collection tests rely on.
NavMeshBoxSource* AddBox(const char* name, Transform* parent, const Vec3& center, const Vec3& size,
                         int area = NavArea::Walkable) {
  GameObject* g = GameObject::Create(name, parent);
  auto* box = g->AddComponent<NavMeshBoxSource>();
  box->center = center;
  box->size = size;
  box->area = area;
  return box;
}

// A 20 x 6 deck (top at y = 0) on a ship under a world anchor, with a 0.6 x 0.6 mast at
// its middle, a dock 2 units off its +x end and a plank to the dock that starts switched off.
class NavTest : public ::testing::Test {
 protected:
  // The anchor stays at the origin here, so deck coordinates and world coordinates agree until a
  // test moves it. Sources come first and the build last, since the build takes in what is
  // switched on at that moment.
  void SetUp() override {
    anchor = GameObject::Create("Anchor");
    ship = GameObject::Create("Ship", &anchor->transform());
    // The middle at -0.25 plus half the height of 0.5 puts the top at y = 0. The deck spans x =
    // -10 to 10 and z = -3 to 3, walkable to 9.7 and 2.7.
    AddBox("Deck", &ship->transform(), {0, -0.25f, 0}, {20, 0.5f, 6});
    // Stands on the deck from y = 0 to 3 and, being NotWalkable, cuts a hole there instead of
    // adding ground.
    AddBox("Mast", &ship->transform(), {0, 1.5f, 0}, {0.6f, 3, 0.6f}, NavArea::NotWalkable);
    AddBox("Dock", &ship->transform(), {15, -0.25f, 0}, {6, 0.5f, 6});
    // Spans x = 9.8 to 12.2, overlapping the deck's end at 10 and the dock's start at 12 by 0.2
    // each, with its top level with both.
    plank = AddBox("Plank", &ship->transform(), {11, -0.05f, 0}, {2.4f, 0.1f, 1.4f});
    // Has to happen before the build, so that the first mesh has the gap and the dock starts out
    // unreachable.
    plank->gameObject().SetActive(false);
    surface = ship->AddComponent<NavMeshSurface>();
    surface->size = {50, 10, 12};
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a mesh
    // that was not built.
    ASSERT_TRUE(surface->BuildNavMesh());
  }

  // The position is set before the component is added, because tests expect the agent to be on the
  // mesh at that place straight away, without a step.
  NavMeshAgent* MakeAgent(const Vec3& at) {
    GameObject* g = GameObject::Create("Sailor");
    g->transform().SetPosition(at);
    return g->AddComponent<NavMeshAgent>();
  }

  // Steps until the agent's path ends; false when it is still walking after `seconds`.
  bool WalkUntilArrived(NavMeshAgent* agent, double seconds) {
    // Counts simulated time, not real time: 6 seconds is at most 384 steps. The path is looked at
    // after each step, so an agent without a path still costs one step before this returns true.
    for (double t = 0; t < seconds; t += kDt) {
      e.Step(kDt);
      if (!agent->hasPath()) return true;
    }
    return false;
  }

  // GoogleTest makes a new fixture for each test, so every test starts with its own engine. It is
  // constructed before SetUp runs.
  Engine e;
  GameObject* anchor = nullptr;
  GameObject* ship = nullptr;
  NavMeshBoxSource* plank = nullptr;
  NavMeshSurface* surface = nullptr;
};

// ---------------------------------------------------------------- surface

TEST_F(NavTest, DeckBuildsAroundTheMast) {
  std::vector<Vec3> verts;
  std::vector<int> indices;
  surface->GetTriangulation(verts, indices);
  ASSERT_FALSE(indices.empty());
  EXPECT_GT(surface->polygonCount(), 0);
  // The expected value is 104.76 - 1.44 = 103.32. The outer edge is 49.6 units long, so a
  // tolerance of 4 allows it to be off by about 0.08 on average, less than a voxel.
  float deckArea = 0;
  for (size_t t = 0; t < indices.size(); t += 3) {
    const Vec3 a = verts[indices[t]], b = verts[indices[t + 1]], c = verts[indices[t + 2]];
    // Serves twice: the sign of y tells which way the triangle faces, and half the length is its
    // area.
    const Vec3 n = glm::cross(b - a, c - a);
    EXPECT_GT(n.y, 0) << "triangle " << t / 3 << " faces down";
    const Vec3 mid = (a + b + c) / 3.0f;
    EXPECT_FALSE(InMast(mid)) << "triangle at " << mid.x << ", " << mid.z;
    EXPECT_NEAR(mid.y, 0, 0.06f);
    // Leaves out the dock, which starts at x = 12; with the plank off, nothing else lies beyond
    // the deck's end at 10.
    if (mid.x < 10) deckArea += glm::length(n) * 0.5f;
  }
  // 19.4 x 5.4 inside the edges, less the mast grown by the radius (1.2 x 1.2, rounded corners).
  EXPECT_NEAR(deckArea, 19.4f * 5.4f - 1.2f * 1.2f, 4.0f);
}

TEST_F(NavTest, SamplePositionWithinAndBeyondMaxDistance) {
  struct Case {
    const char* what;
    Vec3 point;
    float maxDistance;
    bool hit;
    Vec3 expected;
  };
  // Expected points follow from the walkable edges. From z = 5 the edge at 2.7 is 2.3 away, within
  // a reach of 5 but not of 1. From x = 0.2 inside the mast the +x side at 0.6 is nearest, 0.4
  // away, against 0.8 to the -x side. A reach of 0 misses even on the deck.
  const Case cases[] = {
      {"just above the deck", {3, 0.5f, 1}, 5, true, {3, 0, 1}},
      {"high above the deck", {3, 4, 1}, 5, true, {3, 0, 1}},
      {"above the max distance", {3, 6, 1}, 5, false, {}},
      {"beside the deck", {3, 0, 5}, 5, true, {3, 0, 2.7f}},
      {"beside, short reach", {3, 0, 5}, 1, false, {}},
      {"inside the mast", {0.2f, 0, 0}, 5, true, {0.6f, 0, 0}},
      {"far out at sea", {40, 0, 0}, 5, false, {}},
      {"no reach at all", {3, 0, 1}, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshHit hit;
    // Fatal on a mismatch, since the checks below read a hit that would not be filled in as
    // expected.
    ASSERT_EQ(NavMesh::SamplePosition(c.point, hit, c.maxDistance), c.hit);
    EXPECT_EQ(hit.hit, c.hit);
    if (!c.hit) continue;
    EXPECT_TRUE(Near(hit.position, c.expected, kVoxel));
    // The distance runs from the query point to the mesh with height included: a point 0.5 above
    // open deck reports about 0.5.
    EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.point), 1e-4f);
    EXPECT_LE(hit.distance, c.maxDistance);
    EXPECT_TRUE(Near(hit.normal, kUp, 1e-4f));
    // The mask reports the one area that was hit, not the set of areas the query allowed.
    EXPECT_EQ(hit.mask, 1 << NavArea::Walkable);
    EXPECT_EQ(hit.surface, surface);
  }
}

TEST_F(NavTest, PathGoesAroundTheMast) {
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  // Both ends lie on z = 0 with the mast between them, so a valid path needs at least one corner
  // besides its ends.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_TRUE(Near(path.corners.front(), {-5, 0, 0}, 0.05f));
  EXPECT_TRUE(Near(path.corners.back(), {5, 0, 0}, 0.05f));
  for (size_t i = 1; i < path.corners.size(); ++i)
    EXPECT_FALSE(SegmentCrossesMast(path.corners[i - 1], path.corners[i])) << "segment " << i;
  // A short way round: a little longer than straight through.
  EXPECT_GT(path.Length(), 10.0f);
  // Round the mesh corners at (-0.6, 0.6) and (0.6, 0.6) the way is 4.44 + 1.2 + 4.44 = 10.08,
  // which leaves about 0.4 for voxel rounding.
  EXPECT_LT(path.Length(), 10.5f);
}

// CalculatePath first moves each end onto the mesh. The end at z = 9 is 6.3 from the edge and is
// refused; the one at z = 4 is 1.3 away and is moved to 2.7.
TEST_F(NavTest, PathEndsWithinReachOfAProjectedEnd) {
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({-5, 0, 0}, {0, 0, 9}, path)) << "the end is far off the deck";
  EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
  // Fatal so that back() below is not called on an empty list of corners.
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 1, 0}, {-5, 0, 4}, path)) << "both ends within reach";
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  EXPECT_TRUE(Near(path.corners.back(), {-5, 0, 2.7f}, kVoxel));
}

TEST_F(NavTest, RaycastStopsAtTheMast) {
  NavMeshHit hit;
  // True means the ray was stopped. The stop at x = -0.6 is the mast's half width of 0.3 plus the
  // agent radius of 0.3.
  ASSERT_TRUE(NavMesh::Raycast({-5, 0, 0}, {5, 0, 0}, hit));
  EXPECT_NEAR(hit.position.x, -0.6f, kVoxel);
  EXPECT_NEAR(hit.position.z, 0, 1e-3f);
  EXPECT_LT(hit.normal.x, -0.9f) << "the mast's face looks back along the ray";
  // False means the ray got through, and the hit position is then the ray's own end. At z = 2 it
  // passes 1.4 outside the hole round the mast.
  EXPECT_FALSE(NavMesh::Raycast({-5, 0, 2}, {5, 0, 2}, hit)) << "clear past the mast";
  EXPECT_TRUE(Near(hit.position, {5, 0, 2}, 1e-3f));
}

TEST_F(NavTest, RebuildAfterASourceIsSwitchedOnLaysThePlank) {
  NavMeshHit hit;
  NavMeshPath path;
  // Looks from 0.2 above the plank with a reach of 0.3, so only the plank can answer: the deck's
  // walkable edge at 9.7 is 1.3 away. It writes into the hit captured by reference.
  auto overPlank = [&] { return NavMesh::SamplePosition({11, 0.2f, 0}, hit, 0.3f); };
  EXPECT_FALSE(overPlank());
  // A partial path also returns true, so the status has to be read to tell whether the end was
  // reached.
  ASSERT_TRUE(NavMesh::CalculatePath({5, 0, 0}, {15, 0, 0}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Partial) << "the dock is out of reach";
  EXPECT_NEAR(path.corners.back().x, 9.7f, kVoxel);

  plank->gameObject().SetActive(true);
  // Gives the engine a frame with the plank on, to show that switching a source on does not start
  // a build.
  e.Step(kDt);
  EXPECT_FALSE(overPlank()) << "nothing rebuilds by itself";
  const uint32_t before = surface->buildVersion();
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_NE(surface->buildVersion(), before);
  EXPECT_TRUE(overPlank());
  ASSERT_TRUE(NavMesh::CalculatePath({5, 0, 0}, {15, 0, 0}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  EXPECT_TRUE(Near(path.corners.back(), {15, 0, 0}, 0.05f));
  for (size_t i = 1; i < path.corners.size(); ++i) {
    const Vec3 mid = (path.corners[i - 1] + path.corners[i]) * 0.5f;
    // Looks at segments whose middle lies over the gap. The limit of 0.7 is half the plank's width
    // of 1.4.
    if (mid.x > 10 && mid.x < 12) {
      EXPECT_LT(std::fabs(mid.z), 0.7f) << "the path crosses on the plank";
    }
  }

  const uint32_t laid = surface->buildVersion();
  // A build with the same sources and settings still returns true but keeps the version, so an
  // unchanged version means the mesh was left in place.
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_EQ(surface->buildVersion(), laid) << "nothing changed: the mesh and the agents' places are kept";
  EXPECT_TRUE(overPlank());
  // Only the transform moves here; the center and size fields stay the same, so the build must
  // take the source's placement into account when looking for changes.
  plank->transform().SetLocalPosition(plank->transform().localPosition() + Vec3{0, 0, 0.5f});
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_NE(surface->buildVersion(), laid) << "a moved plank is a change";
  const uint32_t moved = surface->buildVersion();
  // Changes a setting while the sources stay as they were, to test that the comparison covers
  // both.
  surface->agentRadius += 0.05f;
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_NE(surface->buildVersion(), moved) << "so are new settings";

  plank->gameObject().SetActive(false);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_FALSE(overPlank()) << "switched off again, it is gone after the next build";
}

// Each box is separated from the others by one reason for being left out. The probes reach only
// 0.5, too short to find the deck or dock instead.
TEST_F(NavTest, OnlySourcesThatCountAreBuilt) {
  // Outside the volume, on a switched-off component, and on a layer the surface leaves out.
  AddBox("FarRaft", nullptr, {0, -0.25f, 40}, {4, 0.5f, 4});
  NavMeshBoxSource* off = AddBox("Hatch", nullptr, {-15, -0.25f, 0}, {4, 0.5f, 4});
  // Switches off the component while its object stays active, unlike the plank, which is switched
  // off through its object.
  off->SetEnabled(false);
  NavMeshBoxSource* layered = AddBox("Rigging", nullptr, {20, -0.25f, 0}, {4, 0.5f, 4});
  layered->gameObject().layer = 5;
  // Clears bit 5 and leaves every other layer in, so the deck and dock are still built.
  surface->layerMask = ~(1 << 5);
  ASSERT_TRUE(surface->BuildNavMesh());
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 40}, hit, 0.5f));
  EXPECT_FALSE(NavMesh::SamplePosition({-15, 0, 0}, hit, 0.5f));
  EXPECT_FALSE(NavMesh::SamplePosition({20, 0, 0}, hit, 0.5f));

  // Children-only: the boxes that are not under the ship drop out, the deck stays.
  surface->layerMask = -1;
  // Takes the spot of the switched-off Hatch, so a hit at x = -15 can only come from this box.
  // With the mask back to -1, Rigging on layer 5 counts again too.
  AddBox("Pier", nullptr, {-15, -0.25f, 0}, {4, 0.5f, 4});
  surface->collect = NavCollect::Children;
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_FALSE(NavMesh::SamplePosition({-15, 0, 0}, hit, 0.5f));
  EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 1}, hit, 0.5f));
  // The same boxes come back once the mode is restored, which shows that Children alone had
  // dropped them.
  surface->collect = NavCollect::Volume;
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_TRUE(NavMesh::SamplePosition({-15, 0, 0}, hit, 0.5f));
  EXPECT_TRUE(NavMesh::SamplePosition({20, 0, 0}, hit, 0.5f));
}

// Each area number is one bit in a mask. The same point is asked for with the deck's bit, with the
// sand's bit and with the default mask, and only the first must miss.
TEST_F(NavTest, AreaMaskPicksTheGround) {
  AddBox("Sand", nullptr, {0, -0.25f, 9}, {6, 0.5f, 4}, NavArea::Jump + 1);
  // The sand covers z = 7 to 11, so the volume is made deeper, from 12 to 30, before building.
  surface->size = {50, 10, 30};
  ASSERT_TRUE(surface->BuildNavMesh());
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 9}, hit, 0.5f, 1 << NavArea::Walkable));
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 9}, hit, 0.5f, 1 << (NavArea::Jump + 1)));
  EXPECT_EQ(hit.mask, 1 << (NavArea::Jump + 1));
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 9}, hit, 0.5f));
}

TEST_F(NavTest, SurfaceOnAMovingParentTakesItsMeshAlong) {
  NavMeshPath before;
  // Taken while the anchor is at the origin, so these corners double as anchor-local points and
  // can be passed through TransformPoint later.
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, before));
  NavMeshAgent* agent = MakeAgent({3, 0, 1});
  ASSERT_TRUE(agent->isOnNavMesh());

  // The anchor sails the ship off and turns it; the mesh is not rebuilt.
  anchor->transform().SetPosition({100, 2, 50});
  anchor->transform().SetRotation(Euler(0, 90, 0));
  // A reference, not a copy, so each TransformPoint below uses the anchor's placement at that
  // moment, also inside the moving loop.
  const Transform& a = anchor->transform();
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition(a.TransformPoint({3, 0.5f, 1}), hit, 1));
  EXPECT_TRUE(Near(hit.position, a.TransformPoint({3, 0, 1}), kVoxel));
  EXPECT_FALSE(NavMesh::SamplePosition({3, 0.5f, 1}, hit, 1)) << "nothing is left where the deck was";
  NavMeshPath after;
  ASSERT_TRUE(NavMesh::CalculatePath(a.TransformPoint({-5, 0, 0}), a.TransformPoint({5, 0, 0}), after));
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(after.corners.size(), before.corners.size());
  for (size_t i = 0; i < after.corners.size(); ++i)
    EXPECT_TRUE(Near(after.corners[i], a.TransformPoint(before.corners[i]), 1e-3f)) << "corner " << i;

  // The agent rides the deck while the anchor keeps moving, frame after frame.
  for (int i = 0; i < 120; ++i) {
    // Moves 0.1 a frame, 12 units in all. The tolerance of 0.002 is far smaller, so an agent
    // carried along even one frame late would fail.
    anchor->transform().Translate({0, 0, -0.1f}, Space::World);
    e.Step(kDt);
    ASSERT_TRUE(Near(agent->transform().position(), a.TransformPoint({3, 0, 1}), 2e-3f)) << "frame " << i;
  }
  // And walks in the deck's frame.
  ASSERT_TRUE(agent->SetDestination(a.TransformPoint({-5, 0, 1})));
  ASSERT_TRUE(WalkUntilArrived(agent, 6));
  EXPECT_TRUE(Near(agent->transform().position(), a.TransformPoint({-5, 0, 1}), 0.02f));
}

// ---------------------------------------------------------------- agents

TEST_F(NavTest, AgentDrivenIntoAWallSlidesAndNeverEntersIt) {
  struct Case {
    const char* what;
    Vec3 start;
    Vec3 velocity;
    Vec3 endMin, endMax;  // the box it ends in after 4 s
    bool slides;
  };
  // The boxes follow from 4 s of motion. Head on, the agent stops near x = -0.6. Over the side, it
  // keeps its x speed of 1 and goes from 3 to 7, held at z = 2.7.
  const Case cases[] = {
      // Head on, it stops at the mast's face.
      {"head on into the mast",
       {-3, 0, 0.1f},
       {2, 0, 0},
       {-0.75f, -0.01f, 0.09f},
       {-0.45f, 0.01f, 0.11f},
       false},
      // At a slant it slides along the face and round the corner, then goes on past the mast:
      // short of the free run's x = 5, but farther over than its z = 1.
      {"slanting into the mast",
       {-3, 0, 0.2f},
       {2, 0, 0.2f},
       {1.0f, -0.01f, 1.01f},
       {4.9f, 0.01f, 1.5f},
       true},
      // Over the side: it reaches the edge after 1.35 s and runs along it for the rest.
      {"over the side", {3, 0, 0}, {1, 0, 2}, {6.75f, -0.01f, 2.6f}, {7.25f, 0.01f, 2.8f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshAgent* agent = MakeAgent(c.start);
    ASSERT_TRUE(agent->isOnNavMesh());
    int slideFrames = 0;
    for (int i = 0; i < 256; ++i) {
      // Set again on every frame, because an agent pushed once brakes to a stop by itself.
      agent->SetVelocity(c.velocity);
      EXPECT_EQ(agent->velocity(), c.velocity) << "reads back as set until the agent moves";
      e.Step(kDt);
      const Vec3 p = agent->transform().position();
      ASSERT_FALSE(InMast(p)) << "frame " << i << " at " << p.x << ", " << p.z;
      ASSERT_LE(std::fabs(p.z), 3.0f - 0.3f + kVoxel) << "frame " << i;
      // Moving, but slower than pushed: only the part along the wall is left.
      const float speed = glm::length(agent->velocity());
      // The lower bound leaves out an agent standing still against the wall, the upper one an
      // agent moving freely. Over the side the push is 2.24 and the part along the edge is 1, so
      // that frame counts.
      if (speed > 0.05f && speed < glm::length(c.velocity) - 0.2f) ++slideFrames;
    }
    const Vec3 end = agent->transform().position();
    EXPECT_TRUE(glm::all(glm::greaterThanEqual(end, c.endMin)) && glm::all(glm::lessThanEqual(end, c.endMax)))
        << "ended at " << end.x << ", " << end.y << ", " << end.z;
    if (c.slides) {
      EXPECT_GE(slideFrames, 20);
    } else {
      // One frame is allowed for the moment of contact, when the agent covers only part of a full
      // step.
      EXPECT_LE(slideFrames, 1);
    }
    // Takes this case's agent away and gives the engine a step before the next case adds its own.
    Destroy(&agent->gameObject());
    e.Step(kDt);
  }
}

TEST_F(NavTest, AgentNobodyDrivesStandsStill) {
  NavMeshAgent* agent = MakeAgent({2, 0, 1});
  // One step first, so that any settling onto the mesh is over before the position is recorded and
  // compared exactly.
  e.Step(kDt);
  const Vec3 start = agent->transform().position();
  // Ten seconds of frames compared without tolerance, so even the smallest creep fails.
  for (int i = 0; i < 640; ++i) {
    e.Step(kDt);
    ASSERT_EQ(agent->transform().position(), start) << "frame " << i;
    ASSERT_EQ(agent->velocity(), Vec3(0));
  }
  // One push and then no more: it brakes to a stop and stays there.
  agent->SetVelocity({3, 0, 0});
  e.Step(kDt);
  // Braking from 3 at 8 takes 0.375 s, so one second is ample for the stop.
  e.RunFor(1.0, kDt);
  const Vec3 stopped = agent->transform().position();
  // 3 / 64 for the pushed frame plus 3² / (2 · 8) braking, and a frame's slack.
  EXPECT_GT(stopped.x - start.x, 0.3f);
  // Adds up to 0.047 + 0.5625 + 0.05, about 0.66 units.
  EXPECT_LT(stopped.x - start.x, 3.0f / 64 + 9.0f / 16 + 0.05f);
  for (int i = 0; i < 320; ++i) {
    e.Step(kDt);
    ASSERT_EQ(agent->transform().position(), stopped) << "frame " << i;
  }
  EXPECT_FALSE(agent->hasPath());
}

// A successful warp snaps to the mesh and drops both path and velocity; a refused one leaves the
// agent where it was and still on the mesh.
TEST_F(NavTest, WarpPlacesOnTheMeshOrRefuses) {
  NavMeshAgent* agent = MakeAgent({-5, 0, 0});
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  e.Run(10, kDt);
  ASSERT_TRUE(agent->Warp({6, 1, -1}));
  EXPECT_TRUE(Near(agent->transform().position(), {6, 0, -1}, 0.06f));
  EXPECT_EQ(agent->nextPosition(), agent->transform().position());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->velocity(), Vec3(0));
  // Stepping on would show a leftover path pulling the agent back toward (5, 0, 0).
  e.Run(30, kDt);
  EXPECT_TRUE(Near(agent->transform().position(), {6, 0, -1}, 0.06f)) << "no path left to follow";

  const Vec3 at = agent->transform().position();
  EXPECT_FALSE(agent->Warp({50, 0, 0})) << "no mesh that near";
  EXPECT_EQ(agent->transform().position(), at);
  EXPECT_TRUE(agent->isOnNavMesh());

  // A transform standing above its feet: placed by where the feet would be.
  agent->baseOffset = 0.9f;
  // The feet are at 0.9 - 0.9 = 0, exactly on the deck. The steps that follow check that the
  // offset is kept and the transform is not pulled down to the mesh.
  ASSERT_TRUE(agent->Warp({-4, 0.9f, 2}));
  EXPECT_TRUE(Near(agent->transform().position(), {-4, 0.9f, 2}, 0.02f));
  e.Run(30, kDt);
  EXPECT_TRUE(Near(agent->transform().position(), {-4, 0.9f, 2}, 0.02f));
}

TEST_F(NavTest, AgentTurnsAtItsAngularSpeed) {
  NavMeshAgent* agent = MakeAgent({-4, 0, 0});
  agent->angularSpeed = 120;
  for (int i = 0; i < 16; ++i) {
    agent->SetVelocity({1, 0, 0});
    e.Step(kDt);
  }
  // A quarter second at 120°/s: a third of the way from +z to +x.
  EXPECT_NEAR(Angle(agent->transform().rotation(), Quat(1, 0, 0, 0)), 30, 0.1f);
  // The sine of 30° is 0.5; the limit sits just under it.
  EXPECT_GT(agent->transform().forward().x, 0.49f);
  // The remaining 60° need 0.5 s, or 32 frames. Running 64 also shows that the turn ends at the
  // heading and does not swing past it.
  for (int i = 0; i < 64; ++i) {
    agent->SetVelocity({1, 0, 0});
    e.Step(kDt);
  }
  EXPECT_NEAR(agent->transform().forward().x, 1, 1e-4f);
}

TEST_F(NavTest, DisabledAgentLeavesTheMeshUntilEnabledAgain) {
  NavMeshAgent* agent = MakeAgent({-8, 0, 1});
  ASSERT_TRUE(agent->SetDestination({8, 0, 1}));
  e.RunFor(0.5, kDt);
  agent->SetEnabled(false);
  EXPECT_FALSE(agent->isOnNavMesh());
  const Vec3 at = agent->transform().position();
  e.RunFor(1.0, kDt);
  EXPECT_EQ(agent->transform().position(), at);
  agent->SetEnabled(true);
  // True right after enabling, without a step, so the agent finds its place on the mesh within the
  // call.
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath()) << "its path went with it";
  EXPECT_TRUE(Near(agent->transform().position(), at, 1e-3f));
  // The path was lost on disabling, so the destination has to be given again before the agent
  // walks.
  ASSERT_TRUE(agent->SetDestination({8, 0, 1}));
  ASSERT_TRUE(WalkUntilArrived(agent, 6));
}

TEST_F(NavTest, DestinationReadsBackProjectedAndIsReached) {
  struct Case {
    const char* what;
    Vec3 target;
    Vec3 projected;
  };
  const Case cases[] = {
      {"inside the mast", {0.2f, 0.5f, 0}, {0.6f, 0, 0}},
      {"above the deck", {4, 1.5f, 2}, {4, 0, 2}},
      {"just off the side", {-6, 0, 4}, {-6, 0, 2.7f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshAgent* agent = MakeAgent({-7, 0, -1});
    ASSERT_TRUE(agent->SetDestination(c.target));
    EXPECT_TRUE(Near(agent->destination(), c.projected, kVoxel));
    EXPECT_TRUE(agent->hasPath());
    // The path is ready when SetDestination returns, so its status can be read without stepping.
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete);
    // Kept before walking, since arrival is measured against the projected point and not the
    // target asked for, which may lie inside the mast.
    const Vec3 destination = agent->destination();
    ASSERT_TRUE(WalkUntilArrived(agent, 8));
    EXPECT_TRUE(Near(agent->transform().position(), destination, 0.02f));
    EXPECT_EQ(agent->velocity(), Vec3(0));
    EXPECT_EQ(agent->remainingDistance(), 0);

    // A refused request must not overwrite the destination of the last accepted one.
    EXPECT_FALSE(agent->SetDestination({0, 0, 30})) << "nothing walkable near it";
    EXPECT_EQ(agent->destination(), destination);
    Destroy(&agent->gameObject());
    e.Step(kDt);
  }
}

TEST_F(NavTest, AgentWalksThePathAroundTheMast) {
  NavMeshAgent* agent = MakeAgent({-5, 0, 0});
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, path));
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  EXPECT_NEAR(agent->remainingDistance(), path.Length(), 0.05f);
  float last = agent->remainingDistance();
  float topSpeed = 0;
  double t = 0;
  for (; t < 6 && agent->hasPath(); t += kDt) {
    e.Step(kDt);
    const Vec3 p = agent->transform().position();
    ASSERT_FALSE(InMast(p)) << "at " << p.x << ", " << p.z;
    // The distance left may not grow from one frame to the next, beyond rounding, even while the
    // agent rounds the corners.
    EXPECT_LE(agent->remainingDistance(), last + 1e-3f);
    last = agent->remainingDistance();
    topSpeed = std::max(topSpeed, glm::length(agent->velocity()));
  }
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(topSpeed, agent->speed, 0.05f);
  // 10.2 units at 3.5 with 8 to speed up and to brake: about 3.4 s.
  EXPECT_GT(t, path.Length() / agent->speed);
  // Speeding up and braking each lose 3.5 / (2 · 8) = 0.22 s against walking at full speed
  // throughout, 0.44 s together, which fits in the 0.7 allowed.
  EXPECT_LT(t, path.Length() / agent->speed + 0.7);
  EXPECT_TRUE(Near(agent->transform().position(), {5, 0, 0}, 0.02f));
  EXPECT_GT(agent->transform().forward().x, 0.7f) << "turned the way it walked";
}

TEST_F(NavTest, StoppingDistanceEndsThePathShort) {
  NavMeshAgent* agent = MakeAgent({-8, 0, 1});
  agent->stoppingDistance = 1.5f;
  ASSERT_TRUE(agent->SetDestination({-2, 0, 1}));
  ASSERT_TRUE(WalkUntilArrived(agent, 5));
  // The path may end while the agent is still rolling, so the gap is measured only after another
  // second.
  e.RunFor(1.0, kDt);
  const float gap = glm::distance(agent->transform().position(), Vec3(-2, 0, 1));
  EXPECT_GT(gap, 1.3f);
  EXPECT_LT(gap, 1.55f);
}

TEST_F(NavTest, StoppedAgentHoldsButAHandVelocityStillMovesIt) {
  NavMeshAgent* agent = MakeAgent({-8, 0, -1});
  ASSERT_TRUE(agent->SetDestination({8, 0, -1}));
  e.RunFor(0.5, kDt);
  agent->isStopped = true;
  // The first second is for braking; the position is recorded after it, and the second one must
  // not change it at all.
  e.RunFor(1.0, kDt);
  const Vec3 held = agent->transform().position();
  e.RunFor(1.0, kDt);
  EXPECT_EQ(agent->transform().position(), held);
  EXPECT_TRUE(agent->hasPath());

  // 32 frames at speed 1 make 0.5 units. isStopped holds back path following only, not a velocity
  // set by hand.
  for (int i = 0; i < 32; ++i) {
    agent->SetVelocity({0, 0, 1});
    e.Step(kDt);
  }
  EXPECT_NEAR(agent->transform().position().z - held.z, 0.5f, 0.02f);

  // The path was kept while stopped, so clearing the flag is enough to walk on without a new
  // SetDestination.
  agent->isStopped = false;
  ASSERT_TRUE(WalkUntilArrived(agent, 8));
  EXPECT_TRUE(Near(agent->transform().position(), {8, 0, -1}, 0.02f));
}

TEST_F(NavTest, UpdatePositionOffLeavesTheTransformAlone) {
  NavMeshAgent* agent = MakeAgent({-8, 0, 1});
  agent->updatePosition = false;
  agent->updateRotation = false;
  const Vec3 start = agent->transform().position();
  const Quat turn = agent->transform().rotation();
  ASSERT_TRUE(agent->SetDestination({8, 0, 1}));
  e.RunFor(1.0, kDt);
  EXPECT_EQ(agent->transform().position(), start);
  EXPECT_EQ(agent->transform().rotation(), turn);
  // In one second the agent covers about 0.77 units speeding up and 1.97 at full speed, well over
  // the 1.5 asked for.
  EXPECT_GT(agent->nextPosition().x, start.x + 1.5f) << "the simulation went on";
  // Turning it back on moves the transform to the simulated position at the next step, instead of
  // resetting the simulation to the transform.
  agent->updatePosition = true;
  e.Step(kDt);
  EXPECT_EQ(agent->transform().position(), agent->nextPosition());
}

TEST_F(NavTest, AgentMovedByHandLandsOnTheMesh) {
  NavMeshAgent* agent = MakeAgent({-8, 0, 1});
  e.Step(kDt);
  // Writes the transform directly, without Warp. The next step has to notice the move, take the
  // new place over and drop the agent 0.3 onto the deck.
  agent->transform().SetPosition({4, 0.3f, -2});
  e.Step(kDt);
  EXPECT_TRUE(Near(agent->transform().position(), {4, 0, -2}, 0.06f));
  EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(NavTest, AgentWaitsForAMeshAndLeavesAMeshThatGoes) {
  // Removed before the agent is made, so that it starts without a mesh and has to pick one up
  // later.
  surface->RemoveData();
  NavMeshAgent* agent = MakeAgent({2, 0.2f, 1});
  EXPECT_FALSE(agent->isOnNavMesh());
  LogCapture cap;
  EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
  EXPECT_EQ(cap.Count("not on a navigation mesh"), 1);
  ASSERT_TRUE(surface->BuildNavMesh());
  // The agent joins the new mesh during a step, not inside BuildNavMesh.
  e.Step(kDt);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(Near(agent->transform().position(), {2, 0, 1}, 0.06f));

  ASSERT_TRUE(agent->SetDestination({8, 0, 1}));
  // Disabling the surface takes its mesh away from the agent at the next step: the path is dropped
  // and the agent stays where it stood.
  surface->SetEnabled(false);
  e.Step(kDt);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  const Vec3 at = agent->transform().position();
  e.Run(10, kDt);
  EXPECT_EQ(agent->transform().position(), at);
}

TEST_F(NavTest, RebuildKeepsAgentsOnTheirWay) {
  NavMeshAgent* agent = MakeAgent({4, 0, 0});
  ASSERT_TRUE(agent->SetDestination({15, 0, 0}));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial);
  EXPECT_NEAR(agent->destination().x, 15, 0.05f) << "the destination is where it was asked to go";
  // Half a second covers about 1 unit, so the agent is still far from the deck's end at 9.7 when
  // the plank is laid.
  e.RunFor(0.5, kDt);
  ASSERT_TRUE(agent->hasPath());
  plank->gameObject().SetActive(true);
  ASSERT_TRUE(surface->BuildNavMesh());
  // The step lets the agent notice the new mesh. It plans again to the destination it remembered,
  // with no new SetDestination.
  e.Step(kDt);
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete) << "planned again on the new mesh";
  ASSERT_TRUE(WalkUntilArrived(agent, 8));
  EXPECT_TRUE(Near(agent->transform().position(), {15, 0, 0}, 0.02f)) << "over the plank onto the dock";
}

// ---------------------------------------------------------------- separate regions

// Two 6 x 6 floors (tops at y = 0) under one surface, 4 units apart along x: nothing walkable
// joins them, so no path crosses from one to the other.
class NavRegionsTest : public ::testing::Test {
 protected:
  // The near floor spans x = -3 to 3 and the far one 7 to 13, and both have walkable ground up to
  // 0.3 inside their edges.
  void SetUp() override {
    GameObject* ground = GameObject::Create("Ground");
    AddBox("Near", &ground->transform(), {0, -0.25f, 0}, {6, 0.5f, 6});
    AddBox("Far", &ground->transform(), {10, -0.25f, 0}, {6, 0.5f, 6});
    surface = ground->AddComponent<NavMeshSurface>();
    surface->size = {30, 10, 12};
    ASSERT_TRUE(surface->BuildNavMesh());
  }

  Engine e;
  NavMeshSurface* surface = nullptr;
};

// Where the near floor's walkable ground (0.3 in from its edges) comes closest to kTarget.
constexpr Vec3 kTarget{10, 0, 1};
// The near floor's edge at 3 less the radius of 0.3. It shares the target's z because that edge
// runs along z, which makes the point straight across the closest.
constexpr Vec3 kNearestReachable{2.7f, 0, 1};

TEST_F(NavRegionsTest, APathIntoTheOtherRegionIsPartialAndEndsAtTheNearestReachablePoint) {
  NavMeshHit hit;
  // Rules out the other cause of a short path: the target has ground under it, so what makes the
  // path partial is the gap.
  ASSERT_TRUE(NavMesh::SamplePosition(kTarget, hit, 0.5f)) << "the target itself is on the mesh";
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-1, 0, -1}, kTarget, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
  ASSERT_GE(path.corners.size(), 2u);
  EXPECT_TRUE(Near(path.corners.front(), {-1, 0, -1}, 0.05f));
  EXPECT_TRUE(Near(path.corners.back(), kNearestReachable, kVoxel));
  for (const Vec3& c : path.corners) EXPECT_LT(c.x, 3) << "no corner lies off the near floor";

  // The same target from the far floor gives a complete path, so the status depends on where the
  // path starts.
  ASSERT_TRUE(NavMesh::CalculatePath({8, 0, -1}, kTarget, path)) << "within the far floor";
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  EXPECT_TRUE(Near(path.corners.back(), kTarget, 0.05f));
}

TEST_F(NavRegionsTest, AnAgentSentIntoTheOtherRegionStopsAtTheNearestReachablePoint) {
  GameObject* g = GameObject::Create("Walker");
  g->transform().SetPosition({-1, 0, -1});
  auto* agent = g->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->SetDestination(kTarget)) << "a partial path is still a path";
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial);
  EXPECT_TRUE(Near(agent->destination(), kTarget, 0.05f)) << "the destination is where it was asked to go";
  // Measured to where the path ends and not to the destination: from (-1, -1) to (2.7, 1) is about
  // 4.21, while the target is over 11 away.
  EXPECT_NEAR(agent->remainingDistance(), glm::distance(Vec3(-1, 0, -1), kNearestReachable), 0.15f);

  bool arrived = false;
  // Steps by hand rather than only waiting for arrival, so that every frame can be checked for
  // staying on the near floor.
  for (double t = 0; t < 6 && !arrived; t += kDt) {
    e.Step(kDt);
    ASSERT_LT(agent->transform().position().x, 3) << "it never leaves the near floor";
    arrived = !agent->hasPath();
  }
  ASSERT_TRUE(arrived);
  const Vec3 stop = agent->transform().position();
  EXPECT_TRUE(Near(stop, kNearestReachable, kVoxel));
  EXPECT_EQ(agent->velocity(), Vec3(0));
  EXPECT_EQ(agent->remainingDistance(), 0);
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial) << "it still tells the target was out of reach";
  e.RunFor(1.0, kDt);
  EXPECT_EQ(agent->transform().position(), stop) << "it waits there";

  // Asked again from there, it has nowhere nearer to go.
  ASSERT_TRUE(agent->SetDestination(kTarget));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial);
  EXPECT_LT(agent->remainingDistance(), 0.01f);
  e.RunFor(1.0, kDt);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_TRUE(Near(agent->transform().position(), stop, 1e-3f));
}

// ---------------------------------------------------------------- winding and slope

class NavWindingTest : public ::testing::Test {
 protected:
  Engine e;
};

TEST_F(NavWindingTest, WindingAndSlopeDecideWalkability) {
  // A 4 x 4 quad; "up" runs clockwise on a map with +x right and +z up the page.
  const std::vector<int> up = {0, 1, 2, 0, 2, 3};
  // The same triangles with their last two corners swapped, which turns their normals downward.
  const std::vector<int> down = {0, 2, 1, 0, 3, 2};
  struct Case {
    const char* what;
    std::vector<int> indices;
    Vec3 scale;
    float tilt;  // degrees about x
    bool walkable;
  };
  // Scaling x by -1 reverses the winding in world space, yet that floor must still count as facing
  // up. The two ramps put the slope limit between 30° and 50°.
  const Case cases[] = {
      {"wound up", up, {1, 1, 1}, 0, true},
      {"wound down", down, {1, 1, 1}, 0, false},
      {"wound up in a mirrored frame", up, {-1, 1, 1}, 0, true},
      {"a gentle ramp", up, {1, 1, 1}, 30, true},
      {"too steep", up, {1, 1, 1}, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* island = GameObject::Create("Island");
    auto* surface = island->AddComponent<NavMeshSurface>();
    GameObject* floor = GameObject::Create("Floor", &island->transform());
    // Scale and tilt go on the floor alone, so the surface on the island keeps an upright,
    // unscaled frame.
    floor->transform().SetLocalScale(c.scale);
    floor->transform().SetRotation(Euler(c.tilt, 0, 0));
    auto* tris = floor->AddComponent<NavMeshTriangleSource>();
    tris->vertices = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    tris->indices = c.indices;
    LogCapture cap;
    // With nothing walkable the build returns false and logs one message; otherwise it returns
    // true and logs none of that kind.
    EXPECT_EQ(surface->BuildNavMesh(), c.walkable);
    EXPECT_EQ(cap.Count("nothing walkable"), c.walkable ? 0 : 1);
    NavMeshHit hit;
    // The floor's origin is the middle of the quad, so it lies on the ground whatever the tilt or
    // mirroring.
    EXPECT_EQ(NavMesh::SamplePosition(floor->transform().TransformPoint({0, 0, 0}), hit, 0.2f), c.walkable);
    // Every case stands at the same place, so a walkable mesh left behind would answer the next
    // case's query and hide a miss.
    Destroy(island);
    e.Step(kDt);
  }
}

TEST_F(NavWindingTest, TrianglesNamingMissingVerticesAreSkipped) {
  GameObject* g = GameObject::Create("Floor");
  auto* tris = g->AddComponent<NavMeshTriangleSource>();
  tris->vertices = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
  // Read in threes: 0, 1, 2 is kept; 0, 2, 7 names a vertex beyond the four; the last two indices
  // make no full triangle.
  tris->indices = {0, 1, 2, 0, 2, 7, 0, 2};
  NavMeshGeometry geometry;
  // Collects directly from the source, with no surface and no build involved.
  tris->CollectTriangles(geometry);
  EXPECT_EQ(geometry.triangleCount(), 1u);
  EXPECT_EQ(geometry.indices, (std::vector<int>{0, 1, 2}));
}

// Components are looked up by these strings, so changing a registered name fails here.
TEST(NavRegistry, ComponentsAreRegisteredByName) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  for (const char* name : {"NavMeshSurface", "NavMeshBoxSource", "NavMeshTriangleSource", "NavMeshAgent"})
    EXPECT_TRUE(registry.Has(name)) << name;
}

}  // namespace
}  // namespace engine
