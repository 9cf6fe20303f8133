// The shipped stage's steady frames allocate nothing: sailing between islands, moored at the
// harbor, stopped at an island, and the captain mending a spot with the battle's bars shown.
#include <gtest/gtest.h>

#include "game/combat/BattleHPBarManager.h"
#include "game/combat/RepairController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/combat/SurfaceRepairTarget.h"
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
