// The walkable areas across the stops of several days: an island's ground is built while the ship
// slows toward each stop and the quay's at load, so no stop builds a tile itself; the ground comes
// back from the surfaces' tile stores at the next stop, and the captain
// still goes over the side, walks the island and climbs back aboard, and walks the gangway to
// the quay and back, by the joystick. The battles met on the way are fought by touch on the deck.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/nav/NavMeshSurface.h"
#include "engine/render/Renderer.h"
#include "game/activities/DivePointController.h"
#include "game/player/PlayerController.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "tests/game/BattleSteps.h"

using namespace engine;
using namespace game;

namespace {

class WalkableStopsTest : public gametest::BattleFixture {
 protected:
  void SetUp() override { Launch(); }

  static PlunderVoyage& Island() { return *PlayerShipManager::instance->activePlunder; }
  static PlayerController& Captain() { return *PlayerController::instance; }
  // Tiles built with Recast so far, over every walkable surface.
  static int TilesBuilt() {
    int built = 0;
    for (const auto& ref : WalkableAreaManager::instance->surfaces)
      if (const NavMeshSurface* surface = ref.Get()) built += surface->tilesBuilt();
    return built;
  }
  static int TilesReused() {
    int reused = 0;
    for (const auto& ref : WalkableAreaManager::instance->surfaces)
      if (const NavMeshSurface* surface = ref.Get()) reused += surface->tilesReused();
    return reused;
  }
  // The island's ground as its tiles see it: the first island stopped at on it, its shape's seed and
  // its place beside the ship.
  static std::string GroundOf(const PlunderVoyage& island) {
    const Transform& ground = *island.clonedHolder->transform().Find("Ground");
    const MeshSource& mesh = ground.gameObject().GetComponent<MeshRenderer>()->mesh;
    const Vec3 at = ground.localPosition();
    return "ground of seed " + std::to_string(mesh.seed) + " at (" + std::to_string(static_cast<int>(at.x)) + ", " +
           std::to_string(static_cast<int>(at.z)) + ")";
  }
  DivePointController& DivePoint(bool fromSea) {
    const bool left = Island().hasIslandOnLeft;
    const char* name =
        fromSea ? (left ? "ClimbPort" : "ClimbStarboard") : (left ? "DivePort" : "DiveStarboard");
    return *Ship().Find(name)->gameObject().GetComponent<DivePointController>();
  }
  void TapPromptWhenShown(Kind kind) {
    ASSERT_TRUE(StepUntil([&] { return Prompt(kind).isShown; }, 3));
    engine.RunFor(0.5, kDt);  // faded in
    TapPrompt(kind);
  }

  // Over the side by the dive point, across the water onto the island to its treasure cross, and
  // back to the hull and up the climb, every step a joystick drag.
  void WalkTheIsland() {
    ASSERT_TRUE(WalkToward(DivePoint(false).transform().position(), 0.2f, 20,
                           [] { return Prompt(Kind::Dive).isShown; }));
    TapPromptWhenShown(Kind::Dive);
    ASSERT_TRUE(StepUntil([] { return Captain().onPlunder; }, 2)) << "over the side";
    engine.RunFor(1.5, kDt);
    const Vec3 cross = Island().clonedHolder->transform().Find("TreasureCross")->position();
    EXPECT_TRUE(WalkTo(cross, 0.5f)) << "onto the island, to its cross";
    ASSERT_TRUE(WalkToward(DivePoint(true).transform().position(), 0.2f, 25, [] {
      return Prompt(Kind::Dive).isShown;
    })) << "back to the hull";
    TapPromptWhenShown(Kind::Dive);
    ASSERT_TRUE(StepUntil([] { return !Captain().onPlunder; }, 3)) << "back aboard";
    engine.RunFor(1.0, kDt);
  }
};

TEST_F(WalkableStopsTest, GroundIsBuiltAtItsFirstStopAndWalkedAgainAtTheNext) {
  // The deck's mesh with the quay and the gangway was built at load, for the first mooring.
  const int builtAtLoad = TilesBuilt();
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(3.5, kDt);
  EXPECT_EQ(TilesBuilt(), builtAtLoad) << "the first mooring";
  // Tiles built at the stops at each ground, first stop first. Two islands laid out on the same
  // ground (shape, seed and place) share its tiles, so the ground, not the island, is built once.
  std::map<std::string, std::vector<int>> builtAt;
  std::vector<int> builtAtMooring;
  bool walkedAgain = false;
  for (int day = 0; day < 8 && !walkedAgain; ++day) {
    TapSail();
    ASSERT_TRUE(StepUntil(State::Voyaging, 5));
    int before = TilesBuilt();
    for (double t = 0; t < 300 && state() != State::IdleAtHarbor; t += kDt) {
      if (state() == State::ShipBattle) {
        ASSERT_NO_FATAL_FAILURE(WinAndSailOn());
        continue;
      }
      if (state() != State::Plundering) {
        engine.Step(kDt);
        continue;
      }
      // Slowing in, the water's tiles round the island are built a few a frame; the stop itself
      // finds every one built.
      const GameObject& water = *Island().swimSurfaces.at(0);
      bool stopped = false;
      for (double s = 0; s < 2.0; s += kDt) {  // stopped, and the water's tiles laid out
        const int frameBefore = TilesBuilt();
        const bool open = water.activeSelf();
        engine.Step(kDt);
        const int built = TilesBuilt() - frameBefore;
        if (!open && water.activeSelf()) {
          stopped = true;
          EXPECT_EQ(built, 0) << Island().gameObject().name << ": tiles built at the stop";
        } else {
          EXPECT_LE(built, WalkableAreaManager::kTileWorkPerFrame) << "slowing in, " << s << " s";
        }
      }
      EXPECT_TRUE(stopped);
      std::vector<int>& stops = builtAt[GroundOf(Island())];
      stops.push_back(TilesBuilt() - before);
      if (stops.size() == 2 && !walkedAgain) {
        WalkTheIsland();
        walkedAgain = true;
      }
      TapSail();
      ASSERT_TRUE(StepUntil(State::Voyaging, 3)) << "the sail button leaves the island";
      before = TilesBuilt();
    }
    ASSERT_TRUE(StepUntilMoored() || state() == State::IdleAtHarbor);
    engine.RunFor(3.5, kDt);
    builtAtMooring.push_back(TilesBuilt() - before);
  }
  ASSERT_TRUE(walkedAgain) << "no island was stopped at twice";
  for (const auto& [ground, stops] : builtAt) {
    ASSERT_FALSE(stops.empty());
    EXPECT_GT(stops[0], 4) << ground << ": built at its first stop";
    for (size_t i = 1; i < stops.size(); ++i)
      EXPECT_LE(stops[i] * 4, stops[0]) << ground << " stop " << i + 1
                                        << ": at most the tiles along the hull are built again";
  }
  // The quay's tiles were built at the first mooring, before the first voyage.
  ASSERT_GE(builtAtMooring.size(), 2u);
  for (size_t i = 0; i < builtAtMooring.size(); ++i) EXPECT_EQ(builtAtMooring[i], 0) << "mooring " << i + 2;
  EXPECT_GT(TilesReused(), 0);

  // Moored again: down the gangway onto the quay and back aboard.
  const Vec3 aboard = Captain().transform().position();
  const Vec3 quay = Object("World/Anchor/Harbor/TradeArea").transform().position();
  EXPECT_TRUE(WalkTo(quay, 1.2f, 25)) << "over the gangway to the stall";
  EXPECT_TRUE(WalkTo(aboard, 0.5f, 25)) << "and back aboard";
}

}  // namespace
