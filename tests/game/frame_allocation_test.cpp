// The shipped stage's steady frames allocate nothing: sailing between islands, moored at the
// harbor, stopped at an island, manning the swivel gun, and the captain mending a spot with the battle's
// bars shown.
#include <gtest/gtest.h>

#include "game/combat/BattleHPBarManager.h"
#include "game/combat/CannonController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/RepairController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/combat/SurfaceRepairTarget.h"
#include "game/economy/StorageBallSource.h"
#include "tests/common/AllocationCounter.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;

namespace {

class FrameAllocationTest : public gametest::StageFixture {
 protected:
  void SetUp() override { Launch(); }
  // Allocations made by `frames` frames, counted after the frames before have warmed every list up.
  int AllocationsOver(int frames) {
    testalloc::count = 0;
    testalloc::counting = true;
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
    testalloc::counting = false;
    return testalloc::count;
  }
};

}  // namespace

TEST_F(FrameAllocationTest, MooredSailingAndStoppedFramesAllocateNothing) {
  ASSERT_TRUE(StepUntil(State::IdleAtHarbor, 30));
  engine.RunFor(3.0, kDt);
  EXPECT_EQ(AllocationsOver(32), 0) << "moored at the harbor";

  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));
  engine.RunFor(3.0, kDt);
  ASSERT_EQ(state(), State::Voyaging);
  EXPECT_EQ(AllocationsOver(32), 0) << "sailing between islands";

  ASSERT_TRUE(StepUntil(State::Plundering, 120));
  engine.RunFor(3.0, kDt);
  ASSERT_EQ(state(), State::Plundering);
  EXPECT_EQ(AllocationsOver(32), 0) << "stopped at an island";
}

// The captain at his swivel gun in a battle (a stand-in whose fields the test sets, the ship held in
// its battle state at the mooring): the frames while a ball flies and the next is readied allocate nothing.
TEST_F(FrameAllocationTest, FramesWhileTheSwivelGunsBallFliesAllocateNothing) {
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(1.0, kDt);
  GameObject* go = GameObject::Create("Battle");
  auto* battle = go->AddComponent<ShipBattleVoyage>();
  battle->side = ShipBattleVoyage::Side::Right;
  auto* enemy = GameObject::Create("EnemyShip", &go->transform())->AddComponent<EnemyShipController>();
  enemy->enemyShoot = true;
  battle->activeEnemyShip = enemy;
  PlayerShipManager::instance->activeShipBattle = battle;
  PlayerShipManager::instance->movementState = State::ShipBattle;
  engine.Step(kDt);
  const Transform& mount = *Ship().Find("CaptainCannonStarboard");
  auto* gun = mount.Find("Gun")->gameObject().GetComponent<CannonController>();
  auto* magazine = mount.Find("Magazine")->gameObject().GetComponent<StorageBallSource>();
  for (int i = 0; i < magazine->maxBallCount; ++i) magazine->AddBall();
  ASSERT_TRUE(WalkTo(mount.Find("UsePoint")->position(), 0.2f));
  ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CptCannonEnter).button->gameObject()));
  engine.RunFor(1.5, kDt);
  ASSERT_TRUE(gun->inUse);
  // Just after a shot: the ball is in the air for the frames counted, and the next shot is not yet due.
  const int balls = magazine->currentBallCount;
  for (int i = 0; i < 100 && magazine->currentBallCount == balls; ++i) engine.Step(kDt);
  ASSERT_LT(magazine->currentBallCount, balls);
  engine.Step(kDt);
  EXPECT_EQ(AllocationsOver(24), 0) << "manning the swivel gun, a ball in flight";
}

TEST_F(FrameAllocationTest, MendingASpotWithTheBattlesBarsShownAllocatesNothing) {
  ASSERT_TRUE(StepUntil(State::IdleAtHarbor, 30));
  engine.RunFor(3.0, kDt);
  auto* spot = Ship().Find("RepairDeckMid")->gameObject().GetComponent<SurfaceRepairTarget>();
  ASSERT_NE(spot, nullptr);
  spot->TakeDamage(10);
  GameObject* battleGo = GameObject::Create("Battle");
  auto* battle = battleGo->AddComponent<ShipBattleVoyage>();
  BattleHPBarManager::instance->Show(*battle);
  PlaceCaptain(spot->transform().position());
  engine.RunFor(0.5, kDt);
  const RepairController& repair = *PlayerController::instance->GetComponent<RepairController>();
  ASSERT_TRUE(repair.repairing);
  EXPECT_EQ(AllocationsOver(32), 0) << "the ring filling, the marker bobbing, the bars following";
  EXPECT_TRUE(repair.repairing);
}
