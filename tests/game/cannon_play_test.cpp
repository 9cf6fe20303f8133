// The cannons as a player meets them on the shipped sloop: the deck guns' "Shoot" prompt and the
// captain's swivel gun, walked to with the joystick and worked through their prompts. The sea battle
// is a stand-in whose fields the test sets: the ship is held in its battle state at the mooring, and
// the enemy ship is an object that only says whether she has opened fire.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Graphic.h"
#include "game/combat/CannonController.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/CannonShootingController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/GameManager.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/StorageBallSource.h"
#include "game/input/JoystickManager.h"
#include "game/player/StackController.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;

namespace {

class CannonPlayTest : public gametest::StageFixture {
 protected:
  // The stage with the deck guns named bought, moored, and a battle on `side` about to begin.
  void LaunchIntoBattle(ShipBattleVoyage::Side side, std::initializer_list<const char*> boughtGuns) {
    for (const char* gun : boughtGuns) Prefs::SetInt(std::string("Sloop_") + gun + "_currentLevel", 1);
    Launch();
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(1.0, kDt);
    GameObject* go = GameObject::Create("Battle");
    battle = go->AddComponent<ShipBattleVoyage>();
    battle->side = side;
    enemy = GameObject::Create("EnemyShip", &go->transform())->AddComponent<EnemyShipController>();
    battle->activeEnemyShip = enemy;
    PlayerShipManager::instance->activeShipBattle = battle;
    PlayerShipManager::instance->movementState = State::ShipBattle;
    engine.Step(kDt);
  }
  static ResourceController& Doubloons() {
    return *ResourceManager::instance->GetController(ResourceController::ResourceType::Doubloon);
  }
  const Transform& Gun(const char* name) { return *Ship().Find(name); }
  // Walks to `at` and stands there a moment, so the prompts have faded in or out.
  void WalkAndWait(Vec3 at) {
    ASSERT_TRUE(WalkTo(at, 0.2f));
    engine.RunFor(0.5, kDt);
  }
  // Off the quarterdeck, down the ramp, and back up to the swivel gun.
  void StepOutAndBackIn(const Transform& gun) {
    WalkAndWait(Ship().Find("PlayerSpawn")->position());
    WalkAndWait(gun.Find("UsePoint")->position());
  }

  ShipBattleVoyage* battle = nullptr;
  EnemyShipController* enemy = nullptr;
};

TEST_F(CannonPlayTest, TheShootPromptComesOnlyAtAnOpenedGunOnTheBattlesSideAndWorksOnceLoaded) {
  LaunchIntoBattle(ShipBattleVoyage::Side::Right, {"CannonStarboard", "CannonPort"});
  const Transform& starboard = Gun("CannonStarboard");
  const Transform& port = Gun("CannonPort");
  auto* gun = starboard.gameObject().GetComponent<CannonShipPart>();
  ASSERT_TRUE(gun->isActive && gun->readyToShoot);

  WalkAndWait(port.Find("UsePoint")->position());
  EXPECT_FALSE(Prompt(Kind::Shoot).isShown) << "the port gun is on the far side";

  WalkAndWait(starboard.Find("UsePoint")->position());
  ASSERT_TRUE(Prompt(Kind::Shoot).isShown);
  GameObject& button = Prompt(Kind::Shoot).button->gameObject();
  ASSERT_TRUE(finger.StepUntilPressable(button));
  EXPECT_TRUE(testtouch::Finger::Enabled(button));
  const int before = Doubloons().GetResource();
  Tap(button);
  EXPECT_FALSE(gun->readyToShoot);
  EXPECT_EQ(Doubloons().GetResource(), before + 1) << "the captain's shot lands at once and pays";
  // The shot shakes the view, but the prompt holds still over the gun, so a quick second tap lands.
  Vec2 placed{0, 0}, now{0, 0};
  ASSERT_TRUE(testtouch::Finger::CentreOf(button, placed));
  float promptMoved = 0, cameraMoved = 0;
  const Vec3 cameraAt = Camera::main()->transform().position();
  for (int i = 0; i < 16; ++i) {
    engine.Step(kDt);
    ASSERT_TRUE(testtouch::Finger::CentreOf(button, now));
    promptMoved = std::max(promptMoved, glm::length(now - placed));
    cameraMoved = std::max(cameraMoved, glm::length(Camera::main()->transform().position() - cameraAt));
  }
  EXPECT_GT(cameraMoved, 0.05f) << "the view shook";
  EXPECT_LT(promptMoved, 3.0f) << "the prompt kept its place on screen";
  EXPECT_FALSE(testtouch::Finger::Enabled(button)) << "shown, but greyed out at an empty gun";
  EXPECT_TRUE(gun->loadSign->gameObject().activeInHierarchy()) << "the ring over the empty gun";
  Tap(button);
  EXPECT_EQ(Doubloons().GetResource(), before + 1);

  // A ball fetched from the pile and carried back loads it, and the button works again.
  WalkAndWait(Ship().Find("BallPile")->position());
  ASSERT_FALSE(PlayerController::instance->stack->IsEmpty());
  WalkAndWait(starboard.Find("UsePoint")->position());
  EXPECT_TRUE(gun->readyToShoot);
  engine.RunFor(0.2, kDt);
  EXPECT_TRUE(testtouch::Finger::Enabled(button));
  EXPECT_FALSE(gun->loadSign->gameObject().activeInHierarchy());

  // The enemy sinks while he stands at the gun: the prompt goes with the battle.
  battle->dead = true;
  engine.RunFor(0.5, kDt);
  EXPECT_FALSE(Prompt(Kind::Shoot).isShown) << "no FIRE! over a battle that is over";
  // And the next battle, begun while he still stands there, offers it again without a step.
  battle->dead = false;
  engine.RunFor(0.5, kDt);
  EXPECT_TRUE(Prompt(Kind::Shoot).isShown) << "FIRE! for the captain already at the gun";
}

TEST_F(CannonPlayTest, TheDiscardSpotThrowsEveryCarriedBallOverboard) {
  LaunchIntoBattle(ShipBattleVoyage::Side::Right, {});
  const Vec3 chute = Ship().Find("CannonballDiscard")->position();
  WalkAndWait(chute);
  EXPECT_FALSE(Prompt(Kind::CannonballDiscard).isShown) << "nothing to throw";
  WalkAndWait(Ship().Find("BallPile")->position());
  StackController& carried = *PlayerController::instance->stack;
  ASSERT_FALSE(carried.IsEmpty());
  WalkAndWait(chute);
  ASSERT_TRUE(Prompt(Kind::CannonballDiscard).isShown);
  ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CannonballDiscard).button->gameObject()));
  EXPECT_TRUE(carried.IsEmpty());
}

TEST_F(CannonPlayTest, AnUnopenedGunOffersNoPrompt) {
  LaunchIntoBattle(ShipBattleVoyage::Side::Left, {});
  const Transform& port = Gun("CannonPort");
  EXPECT_FALSE(port.gameObject().GetComponent<CannonShipPart>()->isActive);
  WalkAndWait(port.Find("UsePoint")->position());
  EXPECT_FALSE(Prompt(Kind::Shoot).isShown);
}

TEST_F(CannonPlayTest, TheSwivelGunOpensOnceTheEnemyFiresAndShootsAtItsRateWhileManned) {
  LaunchIntoBattle(ShipBattleVoyage::Side::Right, {});
  const Transform& mount = Gun("CaptainCannonStarboard");
  auto* gun = mount.Find("Gun")->gameObject().GetComponent<CannonController>();
  auto* magazine = mount.Find("Magazine")->gameObject().GetComponent<StorageBallSource>();
  auto* shooting = mount.Find("Gun")->gameObject().GetComponent<CannonShootingController>();
  ASSERT_TRUE(gun && magazine && shooting);

  WalkAndWait(mount.Find("UsePoint")->position());
  EXPECT_FALSE(Prompt(Kind::CptCannonEnter).isShown) << "the enemy has not opened fire";
  enemy->enemyShoot = true;
  engine.RunFor(0.3, kDt);
  EXPECT_FALSE(Prompt(Kind::CptCannonEnter).isShown) << "he must step in again";
  StepOutAndBackIn(mount);
  ASSERT_TRUE(Prompt(Kind::CptCannonEnter).isShown);

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(magazine->AddBall());
  engine.Step(kDt);
  EXPECT_EQ(shooting->magazineCount->text, "3/10") << "the label over the gun";
  ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CptCannonEnter).button->gameObject()));
  EXPECT_EQ(gun->CannonCam->priority, CannonController::kLivePriority);
  EXPECT_FALSE(JoystickManager::instance->isActive);
  // Manned a second after taking it; from then on a ball leaves on the first frame past fireRate.
  int frames = 0;
  while (!gun->inUse && frames < 200) {
    engine.Step(kDt);
    ++frames;
  }
  ASSERT_TRUE(gun->inUse);
  const int framesPerShot = static_cast<int>(shooting->fireRate * 64) + 1;
  for (int shot = 0; shot < 3; ++shot) {
    const int balls = magazine->currentBallCount;
    int waited = 0;
    while (magazine->currentBallCount == balls && waited < 200) {
      engine.Step(kDt);
      ++waited;
    }
    EXPECT_EQ(waited, shot == 0 ? framesPerShot - 1 : framesPerShot) << "shot " << shot;
  }
  engine.Step(kDt);  // the label is written before the frame's shot
  EXPECT_EQ(shooting->magazineCount->text, "0/10");
  // Empty: still manned, silent.
  engine.RunFor(2.0, kDt);
  EXPECT_TRUE(gun->inUse);
  EXPECT_EQ(magazine->currentBallCount, 0);

  // Leaving: the camera goes at once, the gun fires on for a second, then he walks again.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(magazine->AddBall());
  ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CptCannonLeave).button->gameObject()));
  EXPECT_EQ(gun->CannonCam->priority, 0);
  engine.RunFor(0.95, kDt);
  EXPECT_TRUE(gun->inUse);
  EXPECT_LT(magazine->currentBallCount, 5) << "fired during the second after leaving";
  engine.RunFor(0.1, kDt);
  EXPECT_FALSE(gun->inUse);
  const int left = magazine->currentBallCount;
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(magazine->currentBallCount, left);
  EXPECT_TRUE(JoystickManager::instance->isActive);
  EXPECT_TRUE(PlayerController::instance->agent->enabled());
}

TEST_F(CannonPlayTest, AFailedLevelPutsTheCaptainOffTheSwivelGun) {
  LaunchIntoBattle(ShipBattleVoyage::Side::Right, {});
  enemy->enemyShoot = true;
  const Transform& mount = Gun("CaptainCannonStarboard");
  auto* gun = mount.Find("Gun")->gameObject().GetComponent<CannonController>();
  auto* magazine = mount.Find("Magazine")->gameObject().GetComponent<StorageBallSource>();
  engine.Step(kDt);
  WalkAndWait(mount.Find("UsePoint")->position());
  ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CptCannonEnter).button->gameObject()));
  engine.RunFor(1.2, kDt);
  ASSERT_TRUE(gun->inUse);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(magazine->AddBall());
  GameManager::instance->EndGame(false);
  EXPECT_EQ(gun->CannonCam->priority, 0) << "the fail camera is not left under the gun's";
  const int balls = magazine->currentBallCount;
  engine.RunFor(1.2, kDt);
  EXPECT_EQ(magazine->currentBallCount, balls) << "no shot while the level is off";
  EXPECT_FALSE(gun->inUse);
  EXPECT_TRUE(PlayerController::instance->agent->enabled());
}

}  // namespace
