// The ship's repair on the shipped stage: the captain walks (a joystick drag) to a damaged spot of
// the sloop's deck and stands there while his ring fills; a step starts it over. The hull hatch is
// bought on its pad at the harbor and then lets him step into it; a hatch bought in an earlier launch
// is open when the stage comes up.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/ui/Graphic.h"
#include "game/activities/MiddleDoorController.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/RepairController.h"
#include "game/combat/SurfaceRepairTarget.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "game/util/BramoMaterialOverrider.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using game::MiddleDoorController;
using game::PlayerShipHealthManager;
using game::RepairController;
using game::SurfaceRepairTarget;

namespace gametest {
namespace {

constexpr const char* kSloop = "World/Sway/PlayerShip/Sloop/";
constexpr const char* kDoorLevelKey = "Sloop_HullDoor_currentLevel";
constexpr const char* kDoorNeededKey = "Sloop_HullDoor_resourceNeeded";

class RepairStageTest : public StageFixture {
 protected:
  GameObject& SloopPart(const std::string& name) { return Object(kSloop + name); }
  static RepairController& Repair() {
    return *game::PlayerController::instance->GetComponent<RepairController>();
  }
  static float RingFill() { return Repair().fillImage->fillAmount; }
  // Steps until the captain, come to rest after a walk, has begun a repair (his walk slows over a
  // few tenths of a second); false when he has not within a second.
  bool StandStill() {
    for (double t = 0; t < 1 && !Repair().repairing; t += kDt) engine.Step(kDt);
    return Repair().repairing;
  }
  static bool RingShown() { return Repair().ringCradle->gameObject().activeInHierarchy(); }
  // Whether the walkable deck reaches within a tenth of a unit of `at`.
  static bool Walkable(const Vec3& at) {
    NavMeshHit hit;
    return NavMesh::SamplePosition(at, hit, 0.1f) &&
           glm::length(Vec2(hit.position.x - at.x, hit.position.z - at.z)) < 0.1f;
  }
};

TEST_F(RepairStageTest, TheCaptainMendsADeckSpotByStandingAtItWhileHisRingFillsAndAStepStartsItOver) {
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  auto* spot = SloopPart("RepairDeckMid").GetComponent<SurfaceRepairTarget>();
  ASSERT_NE(spot, nullptr);
  PlayerShipHealthManager& health = *PlayerShipHealthManager::instance;
  ASSERT_FLOAT_EQ(health.maxHealth, 100) << "the sloop's hit points";
  spot->TakeDamage(10);  // as an enemy ball strikes it
  ASSERT_TRUE(spot->exposed);
  auto* hull = SloopPart("Hull").GetComponent<game::BramoMaterialOverrider>();
  EXPECT_TRUE(hull->IsRoutineRunning(hull->pulseRoutine)) << "the hit flashes the hull";
  ASSERT_FLOAT_EQ(health.currentHealth, 90);
  EXPECT_TRUE(spot->meshCradle->activeInHierarchy()) << "the damage shows on deck";
  EXPECT_FALSE(RingShown());

  const Vec3 at = spot->transform().position();
  ASSERT_TRUE(WalkTo(at, 0.25f));
  EXPECT_TRUE(RingShown());
  ASSERT_TRUE(StandStill()) << "he comes to rest in the spot's area and sets to work";
  const float repairTime = Repair().repairTime;
  ASSERT_GE(repairTime, 1.5f);
  ASSERT_LE(repairTime, 2.0f);
  engine.RunFor(0.75, kDt);
  const float filled = RingFill();
  EXPECT_GT(filled, 0.4f);
  EXPECT_LT(filled, 0.8f);
  EXPECT_TRUE(spot->exposed);

  // A step aside and back: the ring empties at once and starts over once he stands again.
  const Vec2 press = JoystickSpot();
  finger.Down(press);
  finger.Move(press + Vec2(60, 0));
  engine.RunFor(0.1, kDt);
  EXPECT_FLOAT_EQ(RingFill(), 0);
  EXPECT_FALSE(Repair().repairing);
  finger.Up(press + Vec2(60, 0));
  ASSERT_TRUE(WalkTo(at, 0.25f));
  ASSERT_TRUE(StandStill());
  EXPECT_LT(RingFill(), 0.05f) << "started over";
  engine.RunFor(repairTime * 0.5, kDt);
  EXPECT_TRUE(spot->exposed);
  engine.RunFor(repairTime * 0.5 + 0.1, kDt);
  EXPECT_FALSE(spot->exposed) << "mended after standing still for the repair time";
  EXPECT_FALSE(spot->meshCradle->activeInHierarchy());
  EXPECT_FLOAT_EQ(health.currentHealth, 100);
  EXPECT_FALSE(RingShown());
  EXPECT_FLOAT_EQ(RingFill(), 0);
}

TEST_F(RepairStageTest, TheHullHatchOpensForGoodWhenItsPadIsBoughtAndTheCaptainCanStepIntoIt) {
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  auto* door = SloopPart("HullDoor").GetComponent<MiddleDoorController>();
  ASSERT_NE(door, nullptr);
  const game::ShipController& sloop = *game::PlayerShipManager::instance->activeShip;
  EXPECT_FALSE(door->isOpen);
  EXPECT_FALSE(sloop.IsHullAvailable());
  const Vec3 hatch = SloopPart("HullDoor/StarboardWell").transform().position();
  const Vec3 portHatch = SloopPart("HullDoor/PortWell").transform().position();
  EXPECT_FALSE(Walkable(hatch)) << "the shut hatch is off the walkable deck";
  EXPECT_FALSE(Walkable(portHatch));

  game::ResourceManager::instance->GetController(game::ResourceController::ResourceType::Doubloon)
      ->SetResource(100);
  const game::UpgradeAreaController& pad = *door->upgradeArea;
  ASSERT_TRUE(WalkToward(pad.transform().position(), 0.5f, 20, [&] { return pad.spender.Get() != nullptr; }));
  for (double t = 0; t < 10 && !door->isOpen; t += kDt) engine.Step(kDt);
  ASSERT_TRUE(door->isOpen);
  EXPECT_TRUE(sloop.IsHullAvailable());
  EXPECT_FALSE(door->obstacle->activeSelf());
  engine.RunFor(2.25, kDt);
  EXPECT_NEAR(door->leftDoor->localEulerAngles().z, 155, 0.5);
  EXPECT_NEAR(door->rightDoor->localEulerAngles().z, 205, 0.5);
  EXPECT_EQ(store.GetInt(kDoorLevelKey, 0), 1);
  EXPECT_TRUE(Walkable(hatch)) << "the walkable deck was rebuilt with the way open";
  EXPECT_TRUE(Walkable(portHatch));
  EXPECT_TRUE(WalkTo(hatch, 0.2f)) << "into the hatch, where the hull spot below is mended";
}

TEST_F(RepairStageTest, AHatchBoughtInAnEarlierLaunchIsOpenWhenTheStageComesUp) {
  store.SetInt(kDoorLevelKey, 1);
  store.SetInt(kDoorNeededKey, 0);
  Launch();
  auto* door = SloopPart("HullDoor").GetComponent<MiddleDoorController>();
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->isOpen);
  EXPECT_TRUE(game::PlayerShipManager::instance->activeShip->IsHullAvailable());
  EXPECT_FALSE(door->obstacle->activeSelf());
  ASSERT_TRUE(StepUntilMoored());
  EXPECT_TRUE(Walkable(SloopPart("HullDoor/PortWell").transform().position()));
  EXPECT_FALSE(door->upgradeArea->visualCradle->gameObject().activeSelf()) << "its pad stays away";
}

TEST_F(RepairStageTest, EverySpotOfTheSloopRegistersAndHullSpotsLieBelowTheUpperDeck) {
  Launch();
  const PlayerShipHealthManager& health = *PlayerShipHealthManager::instance;
  EXPECT_EQ(health.allRepairTargets.size(), 7u) << "five of the deck and hull, one on each deck gun";
  int lower = 0, left = 0, guns = 0;
  for (const auto& t : health.allRepairTargets) {
    lower += t->onLower ? 1 : 0;
    left += t->onLower && t->onLeft ? 1 : 0;
    guns += t->IsCannonTarget() ? 1 : 0;
  }
  EXPECT_EQ(guns, 2) << "enemy fire can break either deck gun";
  EXPECT_EQ(lower, 2) << "one each side in the hull";
  EXPECT_EQ(left, 1);
  EXPECT_FLOAT_EQ(health.cannonTargetRatio, 0.3f);
}

}  // namespace
}  // namespace gametest
