// The day-2 sea battle on the shipped stage, played end to end by touch: the starboard deck cannon
// bought on its pad at the harbor, out past Reef Island to the raider sloop, and then either the
// fight a player makes (the cannon loaded and fired, the swivel manned, the damage mended) won and
// its treasure claimed, or nothing done at all until the ship goes down and RESTART brings the stage
// back with the progress kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/store/KeyValueStore.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameManager.h"
#include "game/economy/ResourceManager.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/BattleSteps.h"

using namespace engine;
using namespace game;

namespace {

constexpr const char* kDoubloonKey = "n_Doubloon_count";
constexpr const char* kGunLevelKey = "Sloop_CannonStarboard_currentLevel";

class Day2BattleTest : public gametest::BattleFixture {
 protected:
  static int Doubloons() {
    return ResourceManager::instance->GetController(ResourceController::ResourceType::Doubloon)
        ->GetResource();
  }
  std::string Counter() {
    return Object("Canvas/HudCounters/DoubloonCounter/Count").GetComponent<ui::Text>()->text;
  }

  // Day 2 with `doubloons` stored: the starboard cannon bought on its pad at the mooring, the sail
  // set, Reef Island left on the button, and the ship stopped for the raider.
  void SailIntoTheBattle(int doubloons) {
    Prefs::SetInt("vm_voyageIndex", 1);
    Prefs::SetInt("vm_cumulativeVoyages", 1);
    Prefs::SetInt(kDoubloonKey, doubloons);
    Launch();
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(3.5, kDt);
    ASSERT_NO_FATAL_FAILURE(BuyDeckGun("CannonStarboard"));
    TapSail();
    ASSERT_TRUE(StepUntil(State::Voyaging, 5));
    SailPastIslandsToBattle(120);
    ASSERT_EQ(state(), State::ShipBattle);
    ASSERT_EQ(Battle().gameObject().name, "RaiderSloop");
    battleStart = engine.time().time;
  }

  double battleStart = 0;
};

TEST_F(Day2BattleTest, AFightByTouchSinksTheRaiderAndItsClaimPaysAndOffersTheSailAgain) {
  ASSERT_NO_FATAL_FAILURE(SailIntoTheBattle(60));
  const int before = Doubloons();
  PlayerShipHealthManager& health = *PlayerShipHealthManager::instance;
  const double took = FightToVictory(60);
  ASSERT_TRUE(Battle().dead) << "the raider still had " << Battle().health << " hit points after " << took
                             << " s";
  RecordProperty("seconds_to_win", std::to_string(took));
  RecordProperty("ship_health_left", std::to_string(health.currentHealth));
  EXPECT_FALSE(health.dead);

  ASSERT_NO_FATAL_FAILURE(ClaimPlainly());
  const int won = Doubloons() - before;
  EXPECT_GE(won, Battle().treasure) << "the treasure, and a doubloon a hit";
  EXPECT_LE(won, Battle().treasure + 20) << "no more than a doubloon a hit point of hers";
  EXPECT_EQ(store.GetInt(kDoubloonKey, -1), Doubloons()) << "stored as the counter shows";
  EXPECT_EQ(Counter(), std::to_string(store.GetInt(kDoubloonKey, -1)));
  GameObject& sail = Object("Canvas/SailButton");
  ASSERT_TRUE(finger.StepUntilPressable(sail, 2.0)) << "SET SAIL is offered again";
  TapSail();
  EXPECT_TRUE(StepUntil(State::Voyaging, 3)) << "on toward Turtle Island";
}

// A player who mans the swivel and never drags still hits her: its resting aim lands on her hull.
TEST_F(Day2BattleTest, TheSwivelsBallsStrikeHerAtItsRestingAim) {
  ASSERT_NO_FATAL_FAILURE(SailIntoTheBattle(60));
  ASSERT_NO_FATAL_FAILURE(FetchBalls());
  ASSERT_NO_FATAL_FAILURE(FillMagazine());
  const int balls = Magazine().currentBallCount;
  ASSERT_GT(balls, 0);
  ASSERT_NO_FATAL_FAILURE(ManSwivel());
  const float health = Battle().health;
  FireSwivelDry();
  const float struck = (health - Battle().health) / 3.0f;
  EXPECT_GE(struck, balls - 1) << "of " << balls << " balls fired unaimed, " << struck << " struck her";
}

TEST_F(Day2BattleTest, ALeftAloneBattleSinksTheShipAndRestartBringsTheStageBackWithTheProgressKept) {
  ASSERT_NO_FATAL_FAILURE(SailIntoTheBattle(60));
  const int stored = Doubloons();
  ASSERT_LE(stored, 40) << "the cannon's price paid (its last batch may pay over)";
  GameObject& restart = Object("Canvas/Screens/Fail/Restart");
  const Ref<GameManager> stage = GameManager::instance;
  ASSERT_TRUE(StepUntil([] { return PlayerShipHealthManager::instance->dead; }, 180)) << "the ship goes down";
  EXPECT_EQ(store.GetInt(kDoubloonKey, -1), stored) << "stored before the stage goes";
  RecordProperty("seconds_to_lose", std::to_string(engine.time().time - battleStart));
  ASSERT_TRUE(finger.TapWhenPressable(restart, 3)) << "RESTART on the fail panel";
  ASSERT_TRUE(finger.TapCentreOf(restart)) << "a second, impatient tap";
  EXPECT_TRUE(
      StepUntil([&] { return GameManager::instance && GameManager::instance.Get() != stage.Get(); }, 3))
      << "the stage was loaded again";
  const Ref<GameManager> reloaded = GameManager::instance;
  engine.RunFor(3.0, kDt);
  EXPECT_EQ(GameManager::instance.Get(), reloaded.Get()) << "loaded once, for both taps";
  EXPECT_EQ(CallsOf("publisher", "level_failed").size(), 1u);
  EXPECT_EQ(store.GetInt(kDoubloonKey, -1), stored);
  EXPECT_EQ(Doubloons(), stored);
  EXPECT_EQ(Counter(), std::to_string(stored));
  EXPECT_EQ(store.GetInt(kGunLevelKey, 0), 1) << "the bought cannon stays bought";
  EXPECT_EQ(store.GetInt("vm_voyageIndex", -1), 1) << "still day 2";
  EXPECT_EQ(VoyageManager::instance->GetDay(), 2);
}

}  // namespace
