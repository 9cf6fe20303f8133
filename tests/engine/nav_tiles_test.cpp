// Tiled navigation surfaces: ground joined to a deck across tile edges, taken out again and brought
// back from the surface's tile store without building, ground riding an anchor found again
// wherever the anchor stands, a build spread over several calls, and ground on its way to a stop
// built ahead a few tiles a call.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {
namespace {

constexpr double kDt = 1.0 / 64.0;

NavMeshBoxSource* AddBox(const char* name, Transform* parent, const Vec3& center, const Vec3& size,
                         int area = NavArea::Walkable) {
  auto* box = GameObject::Create(name, parent)->AddComponent<NavMeshBoxSource>();
  box->center = center;
  box->size = size;
  box->area = area;
  return box;
}

bool OnMesh(const Vec3& p) {
  NavMeshHit hit;
  return NavMesh::SamplePosition(p, hit, 0.2f);
}

// The walkable area of a surface's mesh, square units.
float WalkableArea(const NavMeshSurface& surface) {
  std::vector<Vec3> verts;
  std::vector<int> indices;
  surface.GetTriangulation(verts, indices);
  float area = 0;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3 a = verts[static_cast<size_t>(indices[i])];
    area += 0.5f * glm::length(glm::cross(verts[static_cast<size_t>(indices[i + 1])] - a,
                                          verts[static_cast<size_t>(indices[i + 2])] - a));
  }
  return area;
}

// A 20 x 6 deck (top at y = 0) with a mast, and a quay that comes and goes: a 6 x 6 dock 3 units
// off the deck's +x end and a plank over the gap. The surface's tiles are 3.2 units a side, so
// deck, plank and dock lie across many tiles.
class NavTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ship = GameObject::Create("Ship");
    AddBox("Deck", &ship->transform(), {0, -0.25f, 0}, {20, 0.5f, 6});
    AddBox("Mast", &ship->transform(), {0, 1.5f, 0}, {0.6f, 3, 0.6f}, NavArea::NotWalkable);
    quay = GameObject::Create("Quay", &ship->transform());
    AddBox("Dock", &quay->transform(), {16, -0.25f, 0}, {6, 0.5f, 6});
    AddBox("Plank", &quay->transform(), {11.5f, -0.05f, 0}, {3.4f, 0.1f, 1.4f});
    quay->SetActive(false);
    surface = ship->AddComponent<NavMeshSurface>();
    surface->size = {50, 10, 12};
    surface->tileSize = 32;
    ASSERT_TRUE(surface->BuildNavMesh());
  }

  Engine e;
  GameObject* ship = nullptr;
  GameObject* quay = nullptr;
  NavMeshSurface* surface = nullptr;
};

constexpr Vec3 kOnDeck{-8, 0, 1.5f};
constexpr Vec3 kOnDock{16, 0, 0};

TEST_F(NavTilesTest, ADockJoinedAcrossTileEdgesIsWalkedToAndTakenOutAgain) {
  EXPECT_FALSE(OnMesh(kOnDock)) << "no dock yet";
  quay->SetActive(true);
  ASSERT_TRUE(surface->BuildNavMesh());
  ASSERT_TRUE(OnMesh(kOnDock));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(kOnDeck, kOnDock, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 2u);
  EXPECT_LT(glm::distance(path.corners.back(), kOnDock), 0.05f);
  // Over the plank, the only way across: wherever the path crosses the gap it is on the plank.
  for (size_t i = 1; i < path.corners.size(); ++i) {
    const Vec3 a = path.corners[i - 1], b = path.corners[i];
    if ((a.x - 11.5f) * (b.x - 11.5f) > 0) continue;
    const float z = a.z + (b.z - a.z) * (11.5f - a.x) / (b.x - a.x);
    EXPECT_LT(std::abs(z), 0.7f) << "crosses the gap off the plank";
  }

  quay->SetActive(false);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_FALSE(OnMesh(kOnDock)) << "the dock's tiles are out of the mesh";
  EXPECT_FALSE(OnMesh({11.5f, 0, 0})) << "and the plank's";
  EXPECT_TRUE(OnMesh(kOnDeck));
  EXPECT_FALSE(NavMesh::CalculatePath(kOnDeck, kOnDock, path));
}

TEST_F(NavTilesTest, GroundBroughtBackComesFromTheTileStoreAndIsWalkedOnByHand) {
  quay->SetActive(true);
  ASSERT_TRUE(surface->BuildNavMesh());
  const int built = surface->tilesBuilt();
  const int polygons = surface->polygonCount();
  const float area = WalkableArea(*surface);
  quay->SetActive(false);
  ASSERT_TRUE(surface->BuildNavMesh());
  const int builtWithout = surface->tilesBuilt();
  quay->SetActive(true);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_EQ(surface->tilesBuilt(), builtWithout) << "the quay's tiles were stored";
  EXPECT_GT(surface->tilesReused(), 0);
  EXPECT_GT(built, 0);
  EXPECT_EQ(surface->polygonCount(), polygons);
  EXPECT_NEAR(WalkableArea(*surface), area, 1e-3f);

  // Driven by hand from the deck over the plank and onto the dock, then back.
  GameObject* g = GameObject::Create("Sailor");
  g->transform().SetPosition({8, 0, 0});
  NavMeshAgent* agent = g->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->isOnNavMesh());
  for (double t = 0; t < 3 && agent->nextPosition().x < 15; t += kDt) {
    agent->SetVelocity({4, 0, 0});
    e.Step(kDt);
  }
  EXPECT_GE(agent->nextPosition().x, 15) << "onto the dock";
  for (double t = 0; t < 3 && agent->nextPosition().x > 5; t += kDt) {
    agent->SetVelocity({-4, 0, 0});
    e.Step(kDt);
  }
  EXPECT_LE(agent->nextPosition().x, 5) << "and back aboard";
}

TEST_F(NavTilesTest, ABuildInPartsEndsWithTheMeshOfABuildInOne) {
  quay->SetActive(true);
  ASSERT_TRUE(surface->BuildNavMesh());
  const int polygons = surface->polygonCount();
  const float area = WalkableArea(*surface);
  const uint32_t version = surface->buildVersion();

  auto* other = GameObject::Create("Twin")->AddComponent<NavMeshSurface>();
  other->size = surface->size;
  other->tileSize = surface->tileSize;
  ASSERT_TRUE(other->BuildNavMesh(2));
  EXPECT_GT(other->pendingTiles(), 0);
  int calls = 1;
  while (other->pendingTiles() > 0 && calls < 200) {
    ASSERT_TRUE(other->ContinueBuild(2));
    ++calls;
  }
  EXPECT_EQ(other->pendingTiles(), 0);
  EXPECT_GT(calls, 2);
  EXPECT_EQ(other->polygonCount(), polygons);
  EXPECT_NEAR(WalkableArea(*other), area, 1e-3f);
  EXPECT_EQ(surface->buildVersion(), version);
}

// Ground on its own object (an island) under a surface on another (the ship), at places that are
// no whole number of voxels apart.
class NavAnchorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sea = GameObject::Create("Sea");
    island = GameObject::Create("Island");
    AddBox("Ground", &island->transform(), {0, -0.25f, 0}, {7, 0.5f, 5});
    AddBox("Rock", &island->transform(), {1, 1, 0.5f}, {1.3f, 2, 0.9f}, NavArea::NotWalkable);
    surface = sea->AddComponent<NavMeshSurface>();
    surface->size = {40, 10, 40};
    surface->tileSize = 24;
  }

  Engine e;
  GameObject* sea = nullptr;
  GameObject* island = nullptr;
  NavMeshSurface* surface = nullptr;
};

TEST_F(NavAnchorTest, GroundRidingTheGridAnchorIsFoundAgainWhereverItStands) {
  surface->SetGridAnchor(&island->transform());
  ASSERT_TRUE(surface->BuildNavMesh());
  const int built = surface->tilesBuilt();
  const float area = WalkableArea(*surface);
  EXPECT_GT(built, 0);
  for (const Vec3 at : {Vec3{0.37f, 0, -1.23f}, Vec3{-6.11f, 0, 4.05f}, Vec3{9.93f, 0, 0.017f}}) {
    island->transform().SetPosition(at);
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_EQ(surface->tilesBuilt(), built) << "at " << at.x << ", " << at.z;
    EXPECT_NEAR(WalkableArea(*surface), area, 1e-2f);
    // The mesh stands where the ground does: its walkable edge 0.3 in from the ground's.
    EXPECT_TRUE(OnMesh(at + Vec3{-3.1f, 0, -2.1f}));
    EXPECT_FALSE(OnMesh(at + Vec3{-3.6f, 0, 0}));
    EXPECT_FALSE(OnMesh(at + Vec3{1, 0, 0.5f})) << "the rock";
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(at + Vec3{-3, 0, -2}, at + Vec3{3, 0, 2}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  }
}

TEST_F(NavAnchorTest, WithoutTheAnchorMovedGroundIsBuiltAgain) {
  ASSERT_TRUE(surface->BuildNavMesh());
  const int built = surface->tilesBuilt();
  island->transform().SetPosition({0.37f, 0, -1.23f});
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_GT(surface->tilesBuilt(), built);
  EXPECT_TRUE(OnMesh({0.37f - 3.1f, 0, -1.23f - 2.1f}));
}

// Ground drifting toward a stop known ahead, built ahead a tile a call while it drifts: where it
// stops as expected (or within a quarter of a voxel of it) the stop builds nothing and its mesh is
// the one a build at the stop makes; where it stops elsewhere, the stop builds what it must.
TEST_F(NavAnchorTest, GroundOnItsWayIsBuiltAheadATileACallAndTheStopTakesItWhole) {
  GameObject* drift = GameObject::Create("Drift");
  island->transform().SetParent(&drift->transform());
  const Vec3 rest{0.37f, 0, -1.23f};
  const struct {
    Vec3 off;  // where the drift stops, from where it was expected to
    bool asExpected;
  } cases[] = {{{0, 0, 0}, true}, {{0.012f, 0, -0.008f}, true}, {{1.3f, 0, 0.55f}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stopping " << c.off.x << ", " << c.off.z << " off");
    GameObject* water = GameObject::Create("Water");
    auto* sea2 = water->AddComponent<NavMeshSurface>();
    sea2->size = surface->size;
    sea2->tileSize = surface->tileSize;
    sea2->SetGridAnchor(&island->transform());
    // The hull's block switches on at the stop.
    GameObject* hull = GameObject::Create("Hull", &water->transform());
    NavMeshSource* block =
        AddBox("Block", &hull->transform(), {-8, 0.5f, 6}, {2, 2, 6}, NavArea::NotWalkable);
    AddBox("Deck", &hull->transform(), {-12, -0.25f, 6}, {5, 0.5f, 6});
    hull->SetActive(false);
    std::vector<NavMeshSource*> joining{
        block, hull->transform().Find("Deck")->gameObject().GetComponent<NavMeshSource>()};

    drift->transform().SetPosition({-2, 0, 14});
    const Mat4 atRest = glm::translate(Mat4(1.0f), rest);
    ASSERT_TRUE(sea2->BuildAhead(drift->transform(), atRest, joining, 1));
    int calls = 1;
    for (int before = 0; sea2->aheadTiles() > 0 && calls < 200; ++calls) {
      before = sea2->tilesBuilt();
      drift->transform().SetPosition(drift->transform().position() * 0.9f);  // on its way
      ASSERT_TRUE(sea2->ContinueAhead(1));
      EXPECT_LE(sea2->tilesBuilt() - before, 1) << "call " << calls;
    }
    EXPECT_EQ(sea2->aheadTiles(), 0);
    EXPECT_GT(calls, 2) << "spread over calls";
    EXPECT_FALSE(sea2->hasNavMesh()) << "the mesh in use is left alone";

    const Vec3 at = rest + c.off;
    drift->transform().SetPosition(at);
    hull->SetActive(true);
    const int built = sea2->tilesBuilt();
    ASSERT_TRUE(sea2->BuildNavMesh());
    if (c.asExpected) {
      EXPECT_EQ(sea2->tilesBuilt(), built) << "the stop builds nothing";
    }
    // The mesh a build at the stop makes from scratch, to within a row of voxels along the edges
    // of ground that stands off the island's voxels (the hull's deck).
    auto* fresh = GameObject::Create("Fresh")->AddComponent<NavMeshSurface>();
    fresh->size = sea2->size;
    fresh->tileSize = sea2->tileSize;
    fresh->SetGridAnchor(&island->transform());
    ASSERT_TRUE(fresh->BuildNavMesh());
    EXPECT_NEAR(WalkableArea(*sea2), WalkableArea(*fresh), 1.0f);
    fresh->gameObject().SetActive(false);
    EXPECT_TRUE(OnMesh(at + Vec3{-3.1f, 0, -2.1f}));
    EXPECT_FALSE(OnMesh(at + Vec3{1, 0, 0.5f})) << "the rock";
    EXPECT_TRUE(OnMesh({-13, 0, 6})) << "the hull's deck";
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(at + Vec3{-3, 0, -2}, at + Vec3{3, 0, 2}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    water->SetActive(false);
  }
}

}  // namespace
}  // namespace engine
