// The shipped stage's battles: on day 2 a sloop comes alongside to starboard with her sails struck and
// opens fire from her port guns; on day 3 one comes in to port under black sails and fires from her
// starboard guns. The islands before each are left on the sail button, as a player leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/store/KeyValueStore.h"
#include "game/combat/EnemyCannonController.h"
#include "game/combat/EnemyGunnerController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/ship/PlayerShipManager.h"
#include "tests/game/BattleSteps.h"

using namespace engine;
using namespace game;

namespace {

// One row of the table at the end. The voyage index counts from zero, so day 2 has index 1; `side`
// is the side of the player's ship on which the enemy appears.
struct BattleDay {
  const char* what;
  int voyageIndex;
  const char* battle;
  ShipBattleVoyage::Side side;
};

// The test library finds this overload by the argument's type and prints the day's name in place
// of the struct's raw bytes.
void PrintTo(const BattleDay& d, std::ostream* os) {
  *os << d.what;
}

class StageBattleTest : public gametest::BattleFixture, public ::testing::WithParamInterface<BattleDay> {};

}  // namespace

TEST_P(StageBattleTest, TheDaysEnemyComesAlongsideOnItsSideAndFiresFromThatSideOnly) {
  const BattleDay& day = GetParam();
  // Both values must be stored before Launch(), since the voyage state is read from the store as
  // the stage starts.
  Prefs::SetInt("vm_voyageIndex", day.voyageIndex);
  Prefs::SetInt("vm_cumulativeVoyages", day.voyageIndex);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));

  SailPastIslandsToBattle();
  ASSERT_EQ(state(), State::ShipBattle);
  ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->gameObject().name, day.battle);
  EXPECT_EQ(battle->side, day.side);
  EXPECT_FLOAT_EQ(battle->health, battle->side == ShipBattleVoyage::Side::Right ? 20.0f : 25.0f);

  ASSERT_NE(battle->activeEnemyShip.Get(), nullptr);
  const EnemyShipController& enemy = *battle->activeEnemyShip;
  EXPECT_EQ(enemy.shipType, ShipType::Sloop);
  // Waits for the enemy to open fire, at most 10 seconds of game time, so that a ship that never
  // arrives fails the next check and does not hang the test.
  for (double t = 0; t < 10 && !enemy.enemyShoot; t += kDt) engine.Step(kDt);
  ASSERT_TRUE(enemy.enemyShoot) << "she opens fire once alongside";
  engine.RunFor(3.0, kDt);

  // Starboard is positive x. The sign is flipped for a port battle, so one pair of bounds serves
  // both: an enemy at x = -9 to port counts as 9 units off.
  const bool right = day.side == ShipBattleVoyage::Side::Right;
  const Vec3 ship = PlayerShipManager::instance->transform().position();
  const Vec3 at = enemy.transform().position() - ship;
  EXPECT_GT(right ? at.x : -at.x, 6.0f) << "clear of the ship's side";
  EXPECT_LT(right ? at.x : -at.x, 14.0f) << "close enough to fight";
  EXPECT_LT(std::abs(at.z), 3.0f) << "abeam";
  EXPECT_EQ(enemy.sails->activeSelf(), !right);
  int manned = 0;
  // A gunner stands only at the guns that bear on the player; those on the far side must be
  // unmanned, and a facing count of exactly 2 rules out an empty list passing.
  for (const Ref<EnemyCannonController>& c : enemy.cannons()) {
    const bool facing = c->OnSide(static_cast<int>(day.side));
    EXPECT_EQ(c->gunner->gameObject().activeSelf(), facing) << c->name();
    manned += facing ? 1 : 0;
  }
  EXPECT_EQ(manned, 2) << "a sloop fights with two guns a side";
  EXPECT_FALSE(battle->enemyTargetController->validTargets.empty());
  // Lying to starboard she shows her port side, so the targets that may be hit are on her left,
  // and the reverse to port.
  for (const Ref<EnemyTarget>& t : battle->enemyTargetController->validTargets) EXPECT_EQ(t->onLeft, right);
}

INSTANTIATE_TEST_SUITE_P(ShippedBattles, StageBattleTest,
                         ::testing::Values(BattleDay{"Day2", 1, "RaiderSloop", ShipBattleVoyage::Side::Right},
                                           BattleDay{"Day3", 2, "BlackSails", ShipBattleVoyage::Side::Left}),
                         [](const ::testing::TestParamInfo<BattleDay>& p) {
                           // The name becomes part of the test's name, which allows no spaces or
                           // punctuation.
                           return std::string(p.param.what);
                         });
