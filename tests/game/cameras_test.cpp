// The game's cameras: phase cameras switched by the session, the confetti of a win,
// shakes, the game camera following the captain in the ship-local frame, and the
// debug orbit camera.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/ImpulseSource.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameManager.h"
#include "game/ship/WorldTransform.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/ui/CameraManager.h"
#include "game/ui/GameCamController.h"
#include "game/ui/OrbitCamController.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;
using CamType = CameraManager::CamType;

namespace {

// Compares each axis on its own, so the whole vector may be off by slightly more than tol. The
// slack absorbs float rounding from trips between the world and ship-local frames.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// The game camera with the ship's battle state played by the test.
class BattleCamController : public GameCamController {
  ENGINE_COMPONENT(BattleCamController)

 public:
  // Empty means no battle. The tests use 0 for the left offset and 1 for the right one; the
  // override below hands the value to the controller unchanged, so no ship has to be built.
  std::optional<int> side;

 protected:
  std::optional<int> BattleSide() const override { return side; }
};

// A stage's camera rig: the session, a turned and shifted world anchor, the captain on
// deck, the main camera, the four phase cameras under the manager, a shaker and confetti.
class CamerasTest : public gametest::GameFixture {
 protected:
  GameManager* gm = nullptr;
  WorldTransform* world = nullptr;
  Transform* captain = nullptr;
  Camera* mainCamera = nullptr;
  CameraManager* manager = nullptr;
  // Indexed by the integer value of CamType, so the order must stay menu, game, win, fail.
  VirtualCamera* cams[4] = {};
  BattleCamController* follow = nullptr;
  ImpulseSource* shaker = nullptr;
  ParticleSystem* confetti = nullptr;
  ParticleSystem* confettiBurst = nullptr;

  // Offsets are in the ship-local frame, not in world axes, and are added to the captain's local
  // position before converting back.
  const Vec3 offset{0, 8, -10};
  const Vec3 leftOffset{-12, 6, 2};
  const Vec3 rightOffset{12, 6, 2};

  CamerasTest() {
    gm = GameObject::Create("GameManager")->AddComponent<GameManager>();

    Transform* sea = &GameObject::Create("Sea")->transform();
    // The sea's shift adds to the anchor's: (0, -1, 4) + (10, 0, -50) puts the anchor at (10, -1,
    // -46) in the world. With the 30 degree turn on top, a mix-up of local and world coordinates
    // shows up as a wrong position.
    sea->SetPosition({0, -1, 4});
    Transform* anchor = &GameObject::Create("WorldAnchor", sea)->transform();
    anchor->SetLocalPosition({10, 0, -50});
    anchor->SetLocalRotation(Euler(0, 30, 0));
    GameObject* worldObject = GameObject::Create("World");
    // Kept inactive until both targets are set, so the component does not wake up half wired.
    worldObject->SetActive(false);
    world = worldObject->AddComponent<WorldTransform>();
    world->positionTarget = anchor;
    world->rotationTarget = sea;
    worldObject->SetActive(true);

    captain = &GameObject::Create("Captain")->transform();
    captain->SetPosition({2, 1, 3});

    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    mainCamera = camObject->AddComponent<Camera>();

    GameObject* rig = GameObject::Create("Cameras");
    // The rig wakes only after every reference and child is in place. The tests expect vcamArr and
    // impulseSource to be filled although nothing here assigns them, so the shaker must exist
    // before the activation below.
    rig->SetActive(false);
    manager = rig->AddComponent<CameraManager>();
    const char* names[] = {"MenuCam", "GameCam", "WinCam", "FailCam"};
    const Vec3 poses[] = {{0, 30, -40}, {0, 9, -7}, {5, 4, 6}, {-6, 20, 0}};
    for (int i = 0; i < 4; ++i) {
      GameObject* go = GameObject::Create(names[i], &rig->transform());
      go->transform().SetPosition(poses[i]);
      cams[i] = go->AddComponent<VirtualCamera>();
      cams[i]->priority = i == 0 ? 10 : 0;  // the menu camera is live before the session
    }
    // Sits on the game camera's own object, so following the captain moves cams[1] directly and
    // the main camera gets there through the brain.
    follow = cams[1]->gameObject().AddComponent<BattleCamController>();
    follow->target = captain;
    follow->offset = offset;
    follow->leftOffset = leftOffset;
    follow->rightOffset = rightOffset;
    shaker = GameObject::Create("Shaker", &rig->transform())->AddComponent<ImpulseSource>();
    confetti = GameObject::Create("Confetti", &rig->transform())->AddComponent<ParticleSystem>();
    // Without this the particles could start when the rig is activated, and the win test could not
    // tell that start from the one the win causes.
    confetti->playOnAwake = false;
    // A child that the manager is never given; it can only play if starting the confetti reaches
    // its children too.
    confettiBurst = GameObject::Create("Burst", &confetti->transform())->AddComponent<ParticleSystem>();
    confettiBurst->playOnAwake = false;
    manager->mainCam = mainCamera;
    manager->menuCam = cams[0];
    manager->gameCam = cams[1];
    manager->winCam = cams[2];
    manager->failCam = cams[3];
    manager->confetti = confetti;
    rig->SetActive(true);
  }

  CameraBrain& brain() { return CameraBrain::Current(); }
  Vec3 LocalOf(const Transform& t) const { return world->ToLocalPoint(t.position()); }
};

}  // namespace

// ---------------------------------------------------------------- manager

TEST_F(CamerasTest, CamerasManagerSetCamGivesTheChosenCameraFiftyAndTheOthersZero) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->vcamArr[static_cast<size_t>(i)].Get(), cams[i]);
  EXPECT_EQ(manager->impulseSource.Get(), shaker);
  EXPECT_STREQ(EnumName(CamType::Menu), "Menu");
  EXPECT_STREQ(EnumName(CamType::Fail), "Fail");

  // Starts with a camera other than the live menu one, and no type follows itself, so every pass
  // is a real switch. The first pass also has to clear the menu camera's initial priority of 10.
  for (CamType type : {CamType::Win, CamType::Menu, CamType::Fail, CamType::Game}) {
    SCOPED_TRACE(EnumName(type));
    manager->SetCam(type);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cams[i]->priority, i == static_cast<int>(type) ? 50 : 0) << i;
    engine.Step(kDt);
    EXPECT_EQ(brain().ActiveVirtualCamera(), cams[static_cast<int>(type)]);
  }
}

TEST_F(CamerasTest, CamerasSessionStartMakesTheGameCameraLiveAndFailureTheFailCamera) {
  engine.Run(3, kDt);
  EXPECT_EQ(brain().ActiveVirtualCamera(), cams[0]);
  ExpectNear(mainCamera->transform().position(), {0, 30, -40});

  gm->StartGame();
  EXPECT_EQ(cams[1]->priority, 50);
  EXPECT_EQ(cams[0]->priority, 0);
  engine.Step(kDt);
  EXPECT_EQ(brain().ActiveVirtualCamera(), cams[1]);
  // Gives a blend time to finish; only then does the main camera stand exactly where the game
  // camera does.
  engine.RunFor(2.0, kDt);
  EXPECT_FALSE(brain().IsBlending());
  const Vec3 expected = world->FromLocalPoint(LocalOf(*captain) + offset);
  ExpectNear(cams[1]->transform().position(), expected);
  ExpectNear(mainCamera->transform().position(), expected);

  // A single frame is enough after this jump: the position is followed at once, and only changes
  // of offset are eased.
  captain->SetPosition({6, 1, 9});
  engine.Step(kDt);
  ExpectNear(cams[1]->transform().position(), world->FromLocalPoint(LocalOf(*captain) + offset));

  gm->EndGame(false);
  EXPECT_EQ(cams[3]->priority, 50);
  EXPECT_FALSE(follow->enabled());
  // Taken after the failure and before the captain moves away. The later comparison is exact,
  // because a disabled follow must not write the position at all.
  const Vec3 stopped = cams[1]->transform().position();
  captain->SetPosition({-20, 1, 40});
  engine.Run(10, kDt);
  EXPECT_EQ(brain().ActiveVirtualCamera(), cams[3]);
  EXPECT_EQ(cams[1]->transform().position(), stopped);
}

TEST_F(CamerasTest, CamerasSessionWinSelectsTheWinCameraAndPlaysConfettiWithItsChildren) {
  engine.Step(kDt);
  gm->StartGame();
  engine.Step(kDt);
  EXPECT_FALSE(confetti->isPlaying());
  EXPECT_FALSE(confettiBurst->isPlaying());

  gm->EndGame(true);
  engine.Step(kDt);
  EXPECT_EQ(brain().ActiveVirtualCamera(), cams[2]);
  EXPECT_EQ(cams[2]->priority, 50);
  EXPECT_EQ(cams[1]->priority, 0);
  EXPECT_TRUE(confetti->isPlaying());
  EXPECT_TRUE(confettiBurst->isPlaying());
  EXPECT_TRUE(follow->enabled()) << "only a failure stops the follow";
}

TEST_F(CamerasTest, CamerasShakeStartsAnImpulseOnTheMainCameraOnly) {
  engine.Step(kDt);
  manager->Shake(0.75f);
  EXPECT_EQ(brain().activeImpulseCount(), 1u);
  engine.Step(kDt);
  // The shake displaces the main camera alone; the virtual camera's pose is compared exactly, so
  // the impulse must not leak into it.
  EXPECT_GT(glm::length(mainCamera->transform().position() - cams[0]->transform().position()), 1e-3f);
  EXPECT_EQ(cams[0]->transform().position(), Vec3(0, 30, -40));
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(brain().activeImpulseCount(), 0u);
  ExpectNear(mainCamera->transform().position(), {0, 30, -40}, 1e-5f);

  Destroy(&shaker->gameObject());
  // Lets a frame pass so the destruction has taken effect before the next shake.
  engine.Step(kDt);
  manager->Shake(0.5f);  // no source left: nothing happens
  EXPECT_EQ(brain().activeImpulseCount(), 0u);
}

// ---------------------------------------------------------------- game camera

TEST_F(CamerasTest, CamerasFollowBattleOffsetCoversTheExpectedShareInOneSecond) {
  struct Case {
    std::optional<int> side;
    Vec3 goal;
  };
  const Case cases[] = {{0, leftOffset}, {1, rightOffset}, {7, offset}};  // an unknown side keeps the offset
  // Not kDt: the expected share below is worked out for 60 frames of 1/60 s.
  constexpr double kFrame = 1.0 / 60.0;
  // Each frame closes 2/60 of the gap that is left, so (29/30)^60, about 0.13, remains after 60
  // frames. For the left side x goes from 0 to about -10.4 on its way to -12.
  const float share = 1.0f - std::pow(1.0f - 2.0f / 60.0f, 60.0f);  // about 87 %
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.side);
    follow->side.reset();
    // The previous case left the offset near its own goal, so it is put back by hand; the five
    // frames then show that it holds still without a battle.
    follow->currentOffset = offset;
    engine.Run(5, kFrame);
    ExpectNear(follow->currentOffset, offset, 1e-6f);

    follow->side = c.side;
    engine.Run(60, kFrame);
    // The target switches in full at once, while currentOffset eases towards it and is what places
    // the camera.
    EXPECT_EQ(follow->targetOffset, c.goal);
    ExpectNear(follow->currentOffset, offset + (c.goal - offset) * share, 1e-3f);
    ExpectNear(LocalOf(cams[1]->transform()), LocalOf(*captain) + follow->currentOffset);
  }

  // Out of the battle it eases back.
  follow->side = 0;
  // Two seconds leave under 2 % of the gap, so the offset is almost at leftOffset when the battle
  // ends.
  engine.Run(120, kFrame);
  follow->side.reset();
  const float before = glm::length(follow->currentOffset - offset);
  // Half a second leaves (29/30)^30, about 0.36 of the distance, which is well under the half
  // allowed below.
  engine.Run(30, kFrame);
  EXPECT_EQ(follow->targetOffset, offset);
  EXPECT_LT(glm::length(follow->currentOffset - offset), before * 0.5f);
}

TEST_F(CamerasTest, CamerasFollowKeepsTheCameraAboveTheWaterLine) {
  struct Case {
    Vec3 captainLocal;
    float expectedHeight;
  };
  // A height above the water is kept, one below it is raised to 0, and 0 itself is the boundary.
  const Case cases[] = {{{3, 2.5f, 40}, 2.5f}, {{-4, -3, 12}, 0}, {{0, 0, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.captainLocal.y);
    WorldTransformExtensions::SetWorldLocalPosition(*captain, c.captainLocal);
    engine.Step(kDt);
    // The limit applies to the captain's height before the offset is added: at -3 the camera sits
    // at local height 0 + 8 = 8, not 5.
    const Vec3 expected{c.captainLocal.x, c.expectedHeight, c.captainLocal.z};
    ExpectNear(LocalOf(cams[1]->transform()), expected + offset);
  }
}

TEST_F(CamerasTest, CamerasFollowWithoutATargetLeavesTheCameraWhereItIs) {
  // Cleared before the first frame, so the camera must still have the exact pose the fixture gave
  // it.
  follow->target = nullptr;
  engine.Run(5, kDt);
  EXPECT_EQ(cams[1]->transform().position(), Vec3(0, 9, -7));
}

// ---------------------------------------------------------------- orbit camera

class CamerasOrbitTest : public CamerasTest {
 protected:
  OrbitCamController* orbit = nullptr;
  VirtualCamera* orbitCam = nullptr;

  CamerasOrbitTest() {
    GameObject* go = GameObject::Create("OrbitCam");
    // Inactive until the target is set. The controller's vCam is not assigned here, yet the tests
    // expect it to be the virtual camera on this same object.
    go->SetActive(false);
    orbitCam = go->AddComponent<VirtualCamera>();
    orbitCam->priority = 0;
    orbit = go->AddComponent<OrbitCamController>();
    orbit->target = captain;
    go->SetActive(true);
  }
};

TEST_F(CamerasOrbitTest, CamerasOrbitPlacesTheCameraBehindAndAboveTheCaptainLookingAtHim) {
  EXPECT_EQ(OrbitCamController::instance.Get(), orbit);
  EXPECT_EQ(orbit->vCam.Get(), orbitCam);
  // The first argument is the zoom, the other two set the angles around and above the captain.
  orbit->SetParameters(1, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(orbit->xAngle, 180);
  EXPECT_FLOAT_EQ(orbit->yAngle, 44);
  EXPECT_FLOAT_EQ(orbit->zoom, 1);
  engine.Step(kDt);

  const Transform& cam = orbit->transform();
  const Vec3 d = LocalOf(cam) - LocalOf(*captain);
  // At zoom 1 the distance is 50, so an elevation of 44 degrees gives a height of about 34.7 and a
  // z of about -36.
  EXPECT_NEAR(glm::length(d), 50, 1e-3f);
  EXPECT_NEAR(d.x, 0, 1e-3f);
  EXPECT_LT(d.z, 0);  // on his -z side
  // With x near zero, atan2 may return 180 or -180 depending on its sign, hence the absolute
  // value.
  EXPECT_NEAR(std::fabs(std::atan2(d.x, d.z)) * mathf::kRad2Deg, 180, 1e-3f);
  EXPECT_NEAR(std::asin(d.y / glm::length(d)) * mathf::kRad2Deg, 44, 1e-3f);
  EXPECT_NEAR(glm::dot(cam.forward(), glm::normalize(captain->position() - cam.position())), 1, 1e-5f);

  orbit->Toggle(true);
  // Outranks the menu camera's 10; back at 0 it loses to it again, which returns the view to the
  // menu camera.
  EXPECT_EQ(orbitCam->priority, 100);
  engine.Step(kDt);
  EXPECT_EQ(brain().ActiveVirtualCamera(), orbitCam);
  orbit->Toggle(false);
  EXPECT_EQ(orbitCam->priority, 0);
  engine.Step(kDt);
  EXPECT_EQ(brain().ActiveVirtualCamera(), cams[0]);
}

TEST_F(CamerasOrbitTest, CamerasOrbitAtZoomZeroKeepsTheLastViewWithoutNaN) {
  orbit->SetParameters(1, 0.25f, 0.3f);
  engine.Step(kDt);
  const Quat before = orbit->transform().rotation();
  // At zoom 0 the camera sits on the captain, so the direction to him has no length and
  // normalizing it would give NaN. The angles change as well, to show that the old rotation is
  // kept rather than recomputed.
  orbit->SetParameters(0, 0.75f, 0.9f);
  engine.Run(3, kDt);
  const Quat after = orbit->transform().rotation();
  EXPECT_TRUE(std::isfinite(after.w) && std::isfinite(after.x) && std::isfinite(after.y) &&
              std::isfinite(after.z));
  EXPECT_NEAR(Angle(after, before), 0, 1e-3f);
  ExpectNear(orbit->transform().position(), captain->position());
}
