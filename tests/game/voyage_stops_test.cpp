// The ship stops at each of the day's islands and battles once, beside the island or the battle's
// area, and nowhere else: on the shipped stage for each of the four voyages (each battle fought by
// touch and its treasure claimed before the sail is set again), and in a small sea where another
// collider carried by the ship's body sails through an island's volume after the ship has left it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/VoyageSegmentController.h"
#include "tests/game/BattleSteps.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

struct DayCase {
  const char* what;
  int voyageIndex;
  std::vector<std::string> stops;  // the segment's islands and battles in the order they are met
};

void PrintTo(const DayCase& c, std::ostream* os) {
  *os << c.what;
}

class VoyageStopsTest : public gametest::BattleFixture, public ::testing::WithParamInterface<DayCase> {
 protected:
  // Stopped beside the area's volume, not in open sea behind it.
  void ExpectBeside(const Transform& area) {
    const float along = area.position().z - Ship().position().z;
    EXPECT_GT(along, -6.0f) << area.gameObject().name;
    EXPECT_LT(along, 12.0f) << area.gameObject().name;
  }
  // The seconds after leaving are where a second contact with the area stopped the ship.
  void ExpectSailingOnFrom(const std::string& left) {
    for (double after = 0; after < 4; after += kDt) {
      engine.Step(kDt);
      ASSERT_EQ(state(), State::Voyaging) << "stopped again " << after << " s after leaving " << left;
    }
  }
};

}  // namespace

TEST_P(VoyageStopsTest, TheShipStopsOnceAtEachIslandOfTheDayAndNowhereElse) {
  const DayCase& day = GetParam();
  Prefs::SetInt("vm_voyageIndex", day.voyageIndex);
  Prefs::SetInt("vm_cumulativeVoyages", day.voyageIndex);
  // Both deck cannons bought in an earlier launch, as a player has them by these days.
  for (const char* gun : {"CannonPort", "CannonStarboard"})
    Prefs::SetInt(std::string("Sloop_") + gun + "_currentLevel", 1);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));

  std::vector<std::string> stops;
  bool home = false;
  auto listener = PlayerShipManager::instance->HarborEnteredEvent.Add([&] { home = true; });
  const double start = engine.time().time;
  while (engine.time().time - start < 400 && !home) {
    engine.Step(kDt);
    if (state() == State::ShipBattle) {
      stops.push_back(Battle().gameObject().name);
      ExpectBeside(Battle().transform());
      ASSERT_NO_FATAL_FAILURE(WinAndSailOn());
      ASSERT_NO_FATAL_FAILURE(ExpectSailingOnFrom(stops.back()));
      continue;
    }
    if (state() != State::Plundering) continue;
    const PlunderVoyage* island = PlayerShipManager::instance->activePlunder.Get();
    ASSERT_NE(island, nullptr);
    stops.push_back(island->gameObject().name);
    const Ref<PlunderVoyage> left(island);
    ExpectBeside(island->transform());
    engine.RunFor(2.0, kDt);
    ASSERT_EQ(state(), State::Plundering) << "the ship waits at the island for the button";
    TapSail();
    ASSERT_EQ(state(), State::Voyaging);
    ASSERT_NO_FATAL_FAILURE(ExpectSailingOnFrom(stops.back()));
    ASSERT_TRUE(left);
    ASSERT_EQ(left->clonedHolder.Get(), nullptr) << "the island laid out afresh behind the ship";
  }
  PlayerShipManager::instance->HarborEnteredEvent.Remove(listener);
  EXPECT_TRUE(home) << "the voyage ends at the harbor";
  EXPECT_EQ(stops, day.stops);
}

INSTANTIATE_TEST_SUITE_P(
    ShippedVoyages, VoyageStopsTest,
    ::testing::Values(DayCase{"Day1", 0, {"CoveIsland"}},
                      DayCase{"Day2", 1, {"ReefIsland", "RaiderSloop", "TurtleIsland"}},
                      DayCase{"Day3", 2, {"GullIsland", "BlackSails", "SkullIsland", "PalmIsland"}},
                      DayCase{"Day4", 3, {"FogIsland", "SchoonerRaid"}}),
    [](const ::testing::TestParamInfo<DayCase>& p) { return std::string(p.param.what); });

namespace {

class SecondContactTest : public gametest::ShipSceneFixture {};

}  // namespace

// However the content layers its colliders, an island the ship has left does not stop it again when
// another collider of the ship's body (a deck trigger behind the ship's own) touches its volume.
TEST_F(SecondContactTest, AnIslandTheShipHasLeftDoesNotStopItAgainThisVoyage) {
  BuildShip({ShipType::Sloop});
  // A deck trigger 20 units behind the ship's own trigger, carried by the ship's body.
  GameObject* deck = GameObject::Create("DeckTrigger", &ship->transform());
  deck->transform().SetLocalPosition({0, 0, -20});
  auto* deckTrigger = deck->AddComponent<BoxCollider>();
  deckTrigger->isTrigger = true;
  deckTrigger->size = {4, 4, 4};

  GameObject* island = BuildSeaArea("Island", {0, 0, 12});
  island->AddComponent<PlunderVoyage>();
  int entered = 0;
  ship->PlunderEnteredEvent.Add([&] { ++entered; });
  ASSERT_GT(StepUntil([this] { return ship->movementState == State::Plundering; }, 640), 0);
  engine.RunFor(2.0, kDt);
  ASSERT_EQ(entered, 1);
  ship->LeaveVoyageArea();
  // Sail on far enough for the island to pass the deck trigger behind.
  for (double t = 0; t < 12; t += kDt) {
    engine.Step(kDt);
    ASSERT_EQ(ship->movementState, State::Voyaging) << t << " s after leaving";
  }
  EXPECT_EQ(entered, 1);
}
