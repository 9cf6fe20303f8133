// A whole day on the shipped stage: the ship sails in and moors, the sail button sends it out,
// it stops at each island until the button is tapped again, and it comes home on the next day.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/SailAreaController.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;

namespace {
// Plays voyages on the launched stage by tapping and stepping, and checks what the ship's state
// opens or closes to the captain: the sail button, the routes on the nav mesh, and diving and
// climbing. SetUp launches the stage, so a test begins with the ship on its way in and first has
// to reach the mooring or an island. The managers are reached through their static instances.
// Waits on the ship have a time limit, so one that never arrives fails the test instead of hanging
// it.
class SailingDayTest : public gametest::StageFixture {
 protected:
  void SetUp() override { Launch(); }
  static NavMeshPathStatus PathStatus(Vec3 from, Vec3 to) {
    NavMeshPath path;
    // The outcome is read from the path's status. The tests compare it with Complete alone, so a
    // partial route and no route count the same.
    NavMesh::CalculatePath(from, to, path);
    return path.status;
  }
};
}  // namespace

TEST_F(SailingDayTest, TheShipSailsInMoorsAndSailsADayBackToTheHarbor) {
  int harborArrivals = 0;
  PlayerShipManager::instance->HarborEnteredEvent.Add([&] { ++harborArrivals; });
  // Stops on the frame the ship arrives; the 20 s are stepped time, not real time.
  for (double t = 0; t < 20 && harborArrivals == 0; t += kDt) engine.Step(kDt);
  ASSERT_EQ(harborArrivals, 1) << "the launch sails the ship into the harbor";
  EXPECT_EQ(state(), State::IdleAtHarbor);
  EXPECT_EQ(VoyageManager::instance->GetDay(), 1);
  // Cleared so that the same listener can tell the homecoming from the arrival at launch.
  harborArrivals = 0;

  const GameObject& sailButton = Ship().Find("SailPad")->gameObject().GetComponent<SailAreaController>()->sailButton->gameObject();
  EXPECT_TRUE(sailButton.activeSelf()) << "offered at the mooring";
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5)) << "the sail button leaves the harbor";
  EXPECT_FALSE(sailButton.activeSelf()) << "withdrawn under way";
  int stops = 0;
  // The two seconds run at a stop are not added to t, so the 240 s limit leaves them out.
  for (double t = 0; t < 240 && harborArrivals == 0; t += kDt) {
    if (state() == State::Plundering) {
      ++stops;
      engine.RunFor(2.0, kDt);  // the ship slows to a stop before the button is offered
      EXPECT_TRUE(sailButton.activeSelf()) << "offered again at the island";
      TapSail();  // sail on from the island
      // Has to hold straight after the tap: a ship still plundering on the next pass would have
      // one island counted as two stops.
      ASSERT_NE(state(), State::Plundering) << "the sail button leaves the island";
    }
    engine.Step(kDt);
  }
  EXPECT_EQ(harborArrivals, 1) << "every voyage ends at the harbor";
  EXPECT_GE(stops, 1);
  EXPECT_LE(stops, 3);
  EXPECT_EQ(VoyageManager::instance->GetDay(), 2);
  EXPECT_EQ(Prefs::GetInt("vm_cumulativeVoyages", 0), 1);
  EXPECT_TRUE(StepUntil(State::IdleAtHarbor, 20));
}

TEST_F(SailingDayTest, MooredTheCaptainWalksTheGangwayToTheQuayAndUnderwayHeCannot) {
  ASSERT_TRUE(StepUntilMoored());
  engine.Step(kDt);
  const Vec3 deck{0, 0.8f, -1.2f};
  // The middle of the quay, seen from the ship: the harbor's anchor lies on the sloop's.
  const Vec3 onQuay = HarborManager::instance->transform().TransformPoint({9.5f, 1.0f, 2.0f});
  EXPECT_EQ(PathStatus(deck, onQuay), NavMeshPathStatus::Complete) << "the gangway joins deck and quay";

  // onQuay was worked out at the mooring and stays the same world point, so the queries before and
  // after sailing ask about one spot.
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));
  EXPECT_NE(PathStatus(deck, onQuay), NavMeshPathStatus::Complete) << "the quay is gone once the ship has left";
  // Shows that the start of the failed route is still walkable; without this, losing the deck as
  // well would satisfy the check above.
  EXPECT_EQ(PathStatus(deck, {0, 0.8f, 3.0f}), NavMeshPathStatus::Complete) << "the deck is still walkable";
}

TEST_F(SailingDayTest, AtAnIslandTheSeaAroundTheShipIsSwimmableUpOntoTheIslandGround) {
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Plundering, 120));
  bool started = false;
  // The state may turn to Plundering before this event comes, and the sea is examined after it.
  // The listener writes to a local variable, so it is removed before the assert, which can leave
  // the test early.
  auto listener = PlayerShipManager::instance->PlunderEnteredEvent.Add([&] { started = true; });
  for (double t = 0; t < 3 && !started; t += kDt) engine.Step(kDt);
  PlayerShipManager::instance->PlunderEnteredEvent.Remove(listener);
  ASSERT_TRUE(started);
  engine.Step(kDt);

  const PlunderVoyage* spot = PlayerShipManager::instance->activePlunder.Get();
  ASSERT_NE(spot, nullptr);
  ASSERT_NE(spot->clonedHolder.Get(), nullptr);
  const Transform* ground = spot->clonedHolder->transform().Find("Ground");
  ASSERT_NE(ground, nullptr);
  // What the swimmer's ground check sees: the island's own collider on the island layer.
  RaycastHit top;
  const Vec3 centre = ground->position();
  // Cast from 30 above the ground's position to 30 below it and limited to the island's layer, so
  // a hit on something else cannot stand in for the island.
  ASSERT_TRUE(Physics::Raycast(centre + Vec3{0, 30, 0}, {0, -1, 0}, 60, top, 1u << PlunderVoyage::kIslandLayer));
  EXPECT_GT(top.point.y, 1.0f);

  const float side = centre.x < 0 ? -1.0f : 1.0f;
  NavMeshHit water;
  ASSERT_TRUE(NavMesh::SamplePosition({side * 4.5f, -0.6f, -12}, water, 1.0f));
  EXPECT_NEAR(water.position.y, -0.6f, 0.1f) << "the swimmer floats at the water's walkable height";
  EXPECT_EQ(PathStatus(water.position, top.point), NavMeshPathStatus::Complete) << "he swims ashore and climbs";
  NavMeshHit underHull;
  // The small radius matters: the deck lies at 0.8, which is 1.4 above this point, and a wider
  // search could find it instead.
  EXPECT_FALSE(NavMesh::SamplePosition({0, -0.6f, 0}, underHull, 0.5f)) << "nobody swims under the hull";

  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));
  NavMeshHit after;
  EXPECT_FALSE(NavMesh::SamplePosition(water.position, after, 1.0f)) << "the sea closes when the ship sails on";
}

TEST_F(SailingDayTest, AtAnIslandTheCaptainDivesInAndClimbsBackAboardAtTheShipsSide) {
  SailToFirstIsland();
  // With side at -1 for an island on the left and 1 on the right, x times side grows towards the
  // island. One check then serves both: x = -3 with side -1 gives 3, which is past 2.7.
  const float side = PlayerShipManager::instance->activePlunder->hasIslandOnLeft ? -1.0f : 1.0f;
  const Transform& ship = PlayerShipManager::instance->activeShip->transform();
  PlayerController& captain = *PlayerController::instance;

  // The other side has no open water: its dive point offers nothing.
  PlaceCaptain(ship.Find(side > 0 ? "DivePort" : "DiveStarboard")->position());
  engine.RunFor(0.5, kDt);
  // A hidden prompt will do, and so will one that is shown but does not allow its action.
  EXPECT_FALSE(Prompt(Kind::Dive).isShown && Prompt(Kind::Dive).IsActionAllowed()) << "no jump into closed water";

  PlaceCaptain(ship.Find(side > 0 ? "DiveStarboard" : "DivePort")->position());
  engine.RunFor(0.5, kDt);
  ASSERT_TRUE(Prompt(Kind::Dive).isShown);
  TapPrompt(Kind::Dive);
  engine.RunFor(1.5, kDt);
  EXPECT_TRUE(captain.onPlunder) << "he is in the water";
  EXPECT_NEAR(captain.transform().position().y, -0.6f, 0.1f);
  EXPECT_GT(captain.transform().position().x * side, 2.7f) << "beside the hull on the island's side";

  // Swimming along the hull he reaches the way back aboard.
  PlaceCaptain(ship.Find(side > 0 ? "ClimbStarboard" : "ClimbPort")->position() + Vec3{0, 0, 2});
  engine.RunFor(0.5, kDt);
  // The way back uses the Dive prompt again; onPlunder turning false shows that this tap took him
  // the other way.
  ASSERT_TRUE(Prompt(Kind::Dive).isShown);
  TapPrompt(Kind::Dive);
  engine.RunFor(1.5, kDt);
  EXPECT_FALSE(captain.onPlunder);
  EXPECT_NEAR(captain.transform().position().y, 0.8f, 0.1f) << "back on the deck";
}

TEST_F(SailingDayTest, SailingOnWithTheCaptainStillInTheWaterBringsHimAboard) {
  SailToFirstIsland();
  PlayerController& captain = *PlayerController::instance;
  DiveIn();

  TapSail();
  // No prompt is tapped here: sailing on has to fetch him by itself within these two seconds.
  engine.RunFor(2.0, kDt);
  EXPECT_FALSE(captain.onPlunder) << "the ship does not sail off without him";
  EXPECT_NEAR(captain.transform().position().y, 0.8f, 0.1f);
  EXPECT_LT(std::fabs(captain.transform().position().x), 2.0f) << "inside the rails";
  EXPECT_FALSE(Prompt(Kind::Dive).isShown);
}
