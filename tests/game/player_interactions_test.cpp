// The captain's interactions: the trigger volumes that notice him, the area prompt's fade, the
// activities he is parked at and a touch ends, the crow's-nest climb and descent, and the
// cannonballs he fetches, loads and throws away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/activities/BaseArcadeInteraction.h"
#include "game/activities/HelmController.h"
#include "game/core/GameManager.h"
#include "game/economy/StackBallSource.h"
#include "game/economy/StorageBallSource.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/input/TouchSurface.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerAreaController.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/player/StackController.h"
#include "game/util/BramoUtilities.h"
#include "game/util/Pool.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// 1/64 is a power of two, so it is exact as a float and the times the tests use come to whole
// frames: 0.5 s is 32, 1.25 s is 80. The fade test needs the float type to replay the prompt's
// arithmetic with the same rounding.
constexpr float kDtf = 1.0f / 64.0f;

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  // The tolerance is a radius over the three axes together, not a limit per axis, and a distance
  // equal to it still passes.
  if (glm::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is "
                                       << glm::distance(actual, expected) << " from (" << expected.x << ", "
                                       << expected.y << ", " << expected.z << ")";
}

// Stands in for the captain's animator. Animation requests are logged in order, while carrying
// keeps just its latest value, so a test can ask whether he carries now but not how often that was
// set.
class RecordingAnimator : public Component, public CharacterAnimation {
  ENGINE_COMPONENT(RecordingAnimator)

 public:
  std::vector<std::string> calls;
  bool carrying = false;

  void ReturnToMovementAnimation() override { calls.push_back("ReturnToMovement"); }
  void StartRopeClimbAnimation() override { calls.push_back("RopeClimb"); }
  void StartBirdEyeAnimation() override { calls.push_back("BirdEye"); }
  void SetCarrying(bool c) override { carrying = c; }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
};

// The ship's battle and the device's haptics as the test sets and counts them.
class TestCaptain : public PlayerController {
  // The battle state is answered from a plain field, so a test starts or ends a battle by
  // assignment and the captain acts on it the next time he asks.
  ENGINE_COMPONENT(TestCaptain)

 public:
  bool battling = false;
  int haptics = 0;
  bool IsShipBattling() const override { return battling; }
  // With no spawn point to go to, the captain stays where a test puts him. Spawning is covered by
  // the ship test, which uses a plain PlayerController instead.
  Transform* PlayerSpawnPoint() const override { return nullptr; }

 protected:
  void MediumHaptic() override { ++haptics; }
};

// The screens, the lookout's spawner and collector and the sails, as the handler asks for them.
class TestHandler : public PlayerInteractionHandler {
  ENGINE_COMPONENT(TestHandler)

 public:
  // One log shared by the five hooks below, so a test can check the order between different kinds
  // of call, for example that "Spawner off" is the latest entry when the descent begins.
  std::vector<std::string> calls;
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

 protected:
  void ShowIdleIndicator(IdleIndicator kind) override {
    // The text after the space is the enumerator's own name, so renaming an IdleIndicator value
    // also changes the strings the tests expect, such as "Indicator Fishing".
    calls.push_back(std::string("Indicator ") + engine::EnumName(kind));
  }
  void HideIdleIndicator() override { calls.push_back("Indicator off"); }
  void SetCollectibleSpawner(bool running) override {
    calls.push_back(running ? "Spawner on" : "Spawner off");
  }
  void SetSeaGoodsCollector(bool on) override { calls.push_back(on ? "Collector on" : "Collector off"); }
  void AnimateSailVisibility(bool visible) override { calls.push_back(visible ? "Sails on" : "Sails off"); }
};

// A deck cannon: it needs loading until it has been reloaded `shots` times.
class TestCannon : public Component, public CannonLoading {
  ENGINE_COMPONENT(TestCannon)

 public:
  int reloads = 0;
  int shots = 1;
  bool loadable = true;
  bool IsLoadable() const override { return loadable; }
  // With shots = 2 the cannon wants a ball at 0 and 1 reloads and is ready at 2. With shots = 0 it
  // is ready from the start, which the liveness test uses to have a cannon that is remembered but
  // takes no ball.
  bool IsReadyToShoot() const override { return reloads >= shots; }
  void Reload() override { ++reloads; }
};

// Where each cannonball was when it went.
class BallRecorder : public Component {
  ENGINE_COMPONENT(BallRecorder)

 public:
  // Static because the balls are already destroyed when a test reads it. That also makes it
  // outlive each test, so SetUp has to clear it. Entries are in order of destruction, which need
  // not be the order the balls were pushed.
  static inline std::vector<Vec3> gone;
  void OnDestroy() override { gone.push_back(transform().position()); }
};

// Sets up a captain at the origin with a recording animator, a mover, a rod and a stack as
// children, and the two test subclasses, then steps one frame before the test body runs. The raw
// pointers below are borrowed from the scene's objects; the fixture does not delete them.
class PlayerInteractionFixture : public gametest::GameFixture {
 protected:
  void SetUp() override {
    BallRecorder::gone.clear();
    input = GameObject::Create("Input")->AddComponent<InputManager>();
    // The full-screen surface a touch of the screen lands on.
    GameObject* touchCanvas = GameObject::Create("TouchCanvas");
    touchCanvas->AddComponent<ui::Canvas>()->sortingOrder = -10;
    GameObject* surface = GameObject::Create("TouchSurface", &touchCanvas->transform());
    surface->AddComponent<ui::RectTransform>()->Stretch();
    // The image is fully transparent: it is there to be touched, not seen.
    surface->AddComponent<ui::Image>()->color = Color::Clear();
    surface->AddComponent<TouchSurface>();
    GameObject* go = GameObject::Create("Captain");
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, he moves only when code moves him. Otherwise he would fall
    // between frames and the exact position checks would not hold.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<CapsuleCollider>()->height = 1.8f;
    animator = go->AddComponent<RecordingAnimator>();
    mover = go->AddComponent<AgentMover>();
    rod = GameObject::Create("Rod", &go->transform());
    // Starts switched off so that fishing can be seen to switch it on and a cancel to switch it
    // off again.
    rod->SetActive(false);
    stack = GameObject::Create("Stack", &go->transform())->AddComponent<StackController>();
    // The filling tests count on this limit: they expect exactly four balls, and the pool test
    // starts its pool with the same number so that a full stack drains it.
    stack->elementLimit = 4;
    captain = go->AddComponent<TestCaptain>();
    handler = go->AddComponent<TestHandler>();
    handler->fishingRod = rod;
    // The nest tests sample at moments worked out from these times: at 1/64 s a frame the climb
    // takes 64 frames and the jump to the seat 32. Changing them moves every sampling point below.
    handler->travelTimeToNest = 1;
    handler->RopeJumpTravelTime = 0.5f;
    handler->ropeLandingTime = 0.5f;
    nestCam = GameObject::Create("NestCam")->AddComponent<VirtualCamera>();
    nestCam->priority = 0;
    handler->nestCam = nestCam;
    ballPrefab = GameObject::Create("BallPrefab");
    ballPrefab->AddComponent<BallRecorder>();
    // Inactive because it serves as a template. Tests that push balls by hand instantiate it and
    // must then switch the copy on.
    ballPrefab->SetActive(false);
    captain->ballPrefab = ballPrefab;
    engine.Step(kDt);
  }

  Transform* Point(const char* name, const Vec3& at, const Vec3& euler = Vec3(0)) {
    // The returned transform belongs to the new object, so the pointer is good only until that
    // object is destroyed, as happens to the seat in one test.
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    go->transform().SetRotation(Euler(euler.x, euler.y, euler.z));
    return &go->transform();
  }

  // A trigger box on a kinematic body, centred at `at`.
  GameObject* TriggerBody(const char* name, const Vec3& at) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<BoxCollider>()->isTrigger = true;
    return go;
  }

  // A tap on the middle of the screen.
  void Touch() { finger.Tap({270, 480}); }

  InputManager* input = nullptr;
  RecordingAnimator* animator = nullptr;
  AgentMover* mover = nullptr;
  GameObject* rod = nullptr;
  StackController* stack = nullptr;
  TestCaptain* captain = nullptr;
  TestHandler* handler = nullptr;
  VirtualCamera* nestCam = nullptr;
  GameObject* ballPrefab = nullptr;
  // Built from the base fixture's engine and the frame length. Tests check the outcome right after
  // Touch(), without a step of their own in between.
  testtouch::Finger finger{engine, kDt};
};

using PlayerInteractionTest = PlayerInteractionFixture;

TEST_F(PlayerInteractionTest, ATouchWhileFishingEndsItOnceAndATouchWhileIdleRaisesNothing) {
  int cancels = 0;
  handler->CancelEvent.Add(handler, [&cancels] { ++cancels; });
  GameObject* spotGo = GameObject::Create("FishingSpot");
  auto* spot = spotGo->AddComponent<BaseArcadeInteraction>();
  engine.Step(kDt);

  Touch();
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(handler->calls.empty());

  Transform* use = Point("UsePoint", {2, 0, 3}, {0, 90, 0});
  // Set by hand because no spot started this activity. The spot has no other link to the handler
  // here, so finding the flag cleared after the touch shows that the cancel reached it.
  spot->animateSquare = true;
  handler->ActivateFishing(use);
  EXPECT_TRUE(handler->fishing);
  EXPECT_TRUE(rod->activeSelf());
  EXPECT_FALSE(mover->enabled());
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"Indicator Fishing"}));
  engine.RunFor(0.5, kDt);
  EXPECT_TRUE(Near(captain->transform().position(), {2, 0, 3}));

  Touch();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(handler->fishing);
  EXPECT_FALSE(rod->activeSelf());
  EXPECT_TRUE(mover->enabled());
  EXPECT_EQ(handler->calls.back(), "Indicator off");
  EXPECT_EQ(animator->Count("ReturnToMovement"), 1);
  EXPECT_FALSE(spot->animateSquare) << "the spot heard the cancel";
  // A second touch with nothing running leaves the count at 1: the event comes from ending an
  // activity, not from the touch itself.
  Touch();
  EXPECT_EQ(cancels, 1);
}

TEST_F(PlayerInteractionTest, ACancelDuringTheWalkToTheUsePointStopsHimWhereHeIs) {
  Transform* use = Point("Galley", {4, 0, 0});
  handler->ActivateCooking(use);
  EXPECT_TRUE(handler->Cooking);
  engine.RunFor(0.25, kDt);
  const Vec3 stopped = captain->transform().position();
  // The bounds are wide on purpose. They show that he has left the origin and not yet reached x =
  // 4, without fixing the easing of the walk.
  EXPECT_GT(stopped.x, 0.5f);
  EXPECT_LT(stopped.x, 3.9f);
  handler->CancelBehaviours();
  // Long enough for a walk to finish, as the fishing test shows, so a movement that survived the
  // cancel would carry him on towards x = 4 and away from the stored position.
  engine.RunFor(0.5, kDt);
  EXPECT_TRUE(Near(captain->transform().position(), stopped));
}

TEST_F(PlayerInteractionTest, TheCrowsNestClimbArcsOntoTheSeatThenRaisesTheNestCamera) {
  Transform* top = Point("RopeTop", {0, 8, 0}, {0, 180, 0});
  Transform* seat = Point("Seat", {2, 9, 0});
  handler->ActivateBirdView(top, seat);
  EXPECT_TRUE(handler->BirdViewing);
  EXPECT_FALSE(mover->enabled());
  EXPECT_EQ(animator->Count("RopeClimb"), 1);
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"Spawner on"}));
  engine.RunFor(0.5, kDt);
  // Out-cubic at half time gives 1 - 0.5^3 = 0.875, so of the 8 units he has climbed about 7,
  // which lies between the two bounds.
  EXPECT_GT(captain->transform().position().y, 4.0f) << "out-cubic: well past half way at half time";
  EXPECT_LT(captain->transform().position().y, 8.0f);
  // The climb ends at 1 s; its frame is the arc's first.
  engine.RunFor(0.5, kDt);
  // Frame 64 both ends the climb and plays the first of the arc's 32 frames, so the routine is
  // still running and the camera has to stay down.
  EXPECT_TRUE(handler->IsNestRoutineRunning());
  EXPECT_EQ(nestCam->priority, 0);
  // Fifteen more frames make sixteen of 32, the exact middle of the arc, hence the 0.5 passed to
  // ParabolicLerp. Asking for a round 0.25 s here would land one frame too far.
  engine.RunFor(15.0 / 64.0, kDt);
  EXPECT_TRUE(
      Near(captain->transform().position(), BramoUtilities::ParabolicLerp({0, 8, 0}, {2, 9, 0}, 3, 0.5f)));
  // The straight line from y = 8 to y = 9 is at 8.5 half way. Being more than 1.4 above it shows
  // that he really arches over and does not slide across.
  EXPECT_GT(captain->transform().position().y, 8.5f + 1.4f);
  // This brings the arc to 31 of 32 frames, one short of the seat. The camera must still be down
  // here and come up with the single step that follows.
  engine.RunFor(15.0 / 64.0, kDt);
  EXPECT_EQ(nestCam->priority, 0);
  engine.Step(kDt);
  EXPECT_TRUE(Near(captain->transform().position(), {2, 9, 0}));
  EXPECT_EQ(nestCam->priority, 99);
  EXPECT_EQ(animator->Count("BirdEye"), 1);
  EXPECT_EQ(handler->Count("Collector on"), 1);

  // A touch does not end the lookout.
  Touch();
  EXPECT_TRUE(handler->BirdViewing);

  // Capturing starts after the climb, so the count covers just what the descent logs.
  LogCapture cap;
  Transform* landing = Point("RopeFoot", {0, 0, 1});
  handler->DeActivateBirdView(landing, seat);
  EXPECT_EQ(cap.Count("deactivebird"), 1);
  // Checked before a frame is stepped: the camera, the flag and the spawner change within the call
  // itself, while he reaches the foot of the rope half a second later.
  EXPECT_EQ(nestCam->priority, 0);
  EXPECT_FALSE(handler->BirdViewing);
  EXPECT_EQ(handler->calls.back(), "Spawner off");
  engine.RunFor(0.5, kDt);
  EXPECT_TRUE(Near(captain->transform().position(), {0, 0, 1}));
  EXPECT_TRUE(mover->enabled());
  EXPECT_EQ(animator->Count("ReturnToMovement"), 1);
  EXPECT_EQ(handler->Count("Collector off"), 1);
  EXPECT_EQ(handler->Count("Sails off"), 1);
}

// Ended during the climb (at 0.5 s) or during the arc (at 1.25 s): he slides down and the nest
// camera never comes up.
class PlayerInteractionLookoutEndTest : public PlayerInteractionFixture,
                                        public ::testing::WithParamInterface<double> {};

TEST_P(PlayerInteractionLookoutEndTest, ALookoutEndedBeforeTheSeatNeverRaisesTheNestCamera) {
  GameObject* stickRoot =
      GameObject::Create("Joystick", &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform());
  // The joystick is put together while switched off, so that its cradle is assigned before the
  // manager becomes active.
  stickRoot->SetActive(false);
  auto* joystick = stickRoot->AddComponent<JoystickManager>();
  GameObject* cradleGo = GameObject::Create("Cradle", &stickRoot->transform());
  joystick->cradle = cradleGo->AddComponent<ui::RectTransform>();
  stickRoot->SetActive(true);
  engine.Step(kDt);
  Transform* top = Point("RopeTop", {0, 8, 0});
  Transform* seat = Point("Seat", {2, 9, 0});
  handler->ActivateBirdView(top, seat);
  EXPECT_FALSE(cradleGo->activeSelf()) << "the joystick is hidden on the rope";
  // 0.5 s is frame 32, half way through the 64-frame climb. 1.25 s is frame 80, the 17th of the
  // arc's 32 frames. The two values thus interrupt both stages of the routine.
  engine.RunFor(GetParam(), kDt);
  handler->DeActivateBirdView(Point("RopeFoot", {0, 0, 1}), seat);
  EXPECT_FALSE(handler->IsNestRoutineRunning());
  // 192 frames are 3 s, twice the 1.5 s of a whole climb and arc, so a routine that lived on would
  // have time to reach the seat. The priority is checked in each frame because a brief rise would
  // be missed by a check at the end.
  for (int i = 0; i < 192; ++i) {
    engine.Step(kDt);
    ASSERT_EQ(nestCam->priority, 0) << "frame " << i;
  }
  EXPECT_TRUE(Near(captain->transform().position(), {0, 0, 1}));
  EXPECT_EQ(animator->Count("BirdEye"), 0);
  EXPECT_EQ(handler->Count("Collector on"), 0);
  // He goes back to the movement animation exactly once, whichever stage was cut short.
  EXPECT_EQ(animator->Count("ReturnToMovement"), 1);
  EXPECT_TRUE(mover->enabled());
  EXPECT_TRUE(cradleGo->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(PlayerInteractionMoments, PlayerInteractionLookoutEndTest,
                         ::testing::Values(0.5, 1.25));

TEST_F(PlayerInteractionTest, ASeatDestroyedDuringTheArcEndsItUncalled) {
  Transform* seat = Point("Seat", {2, 9, 0});
  handler->ActivateBirdView(Point("RopeTop", {0, 8, 0}), seat);
  // 72 frames: the climb is over and the arc is at its ninth frame, so the seat disappears while
  // the routine is still heading for it. The second that follows is longer than the rest of the
  // arc would have taken.
  engine.RunFor(1.125, kDt);
  ASSERT_TRUE(handler->IsNestRoutineRunning());
  Destroy(&seat->gameObject());
  engine.RunFor(1.0, kDt);
  EXPECT_FALSE(handler->IsNestRoutineRunning());
  EXPECT_EQ(nestCam->priority, 0);
}

using PlayerInteractionCannonballTest = PlayerInteractionFixture;

TEST_F(PlayerInteractionCannonballTest, StandingAtAnEndlessSourceInABattleFillsTheStackOneBallAFrame) {
  captain->battling = true;
  GameObject* source = TriggerBody("BallPile", {0, 0, 0});
  source->AddComponent<StackBallSource>();
  engine.Step(kDt);
  // The contact is reported in the first fixed step; balls come from the next frame's update on.
  const int before = stack->GetElementCount();
  // A ball may already have arrived in the contact step, so `before` is part of the sum: with 0 it
  // takes four more frames, with 1 it takes three. The limit of 16 keeps a stack that does not
  // fill from hanging the test.
  int frames = 0;
  while (!stack->IsFull() && frames < 16) {
    engine.Step(kDt);
    ++frames;
  }
  EXPECT_EQ(before + frames, 4) << "one ball a frame";
  EXPECT_EQ(stack->GetElementCount(), 4);
  EXPECT_EQ(captain->haptics, 4);
  EXPECT_FALSE(captain->ballSource) << "a full stack forgets the source";
  EXPECT_TRUE(animator->carrying);
  // A deliberately loose check: the first ball has come to somewhere around the captain and his
  // stack, without tying the test to the layout of the pile.
  EXPECT_TRUE(Near(stack->GetElement(0)->position(), {0, 5, 0}, 6.0f));
  // Still standing at the pile with the battle on, he gets no further haptic: nothing more is
  // taken once the stack is full.
  engine.Run(8, kDt);
  EXPECT_EQ(captain->haptics, 4);

  // The battle over, the carried balls go in the next frame.
  captain->battling = false;
  engine.Step(kDt);
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_FALSE(animator->carrying);
  // The stack is empty after the first frame, but the destroyed balls are counted a frame later,
  // which gives their destruction time to be carried out.
  engine.Step(kDt);
  EXPECT_EQ(BallRecorder::gone.size(), 4u);
}

TEST_F(PlayerInteractionCannonballTest, BallsLoadACannonThatNeedsThemAndFillAStorageRack) {
  captain->battling = true;
  for (int i = 0; i < 3; ++i) {
    GameObject* ball = Instantiate(*ballPrefab);
    ball->SetActive(true);
    stack->Push(&ball->transform());
  }
  GameObject* gunGo = TriggerBody("Cannon", {0, 0, 0});
  auto* gun = gunGo->AddComponent<TestCannon>();
  gun->shots = 2;
  // Six frames are more than the three balls need at one a frame. That one is left over therefore
  // shows that loading stopped because the cannon was ready after two, not because time ran out.
  engine.Run(6, kDt);
  EXPECT_EQ(gun->reloads, 2);
  EXPECT_EQ(stack->GetElementCount(), 1);
  EXPECT_TRUE(animator->carrying);

  // The cannon goes before the rack appears, so the remaining ball (3 - 2 = 1) can only end up in
  // the rack. The rack's small offset still leaves it touching the captain.
  Destroy(gunGo);
  GameObject* rackGo = TriggerBody("Rack", {0, 0, 0.2f});
  auto* rack = rackGo->AddComponent<StorageBallSource>();
  engine.Run(6, kDt);
  EXPECT_EQ(rack->currentBallCount, 1);
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_FALSE(animator->carrying);
}

TEST_F(PlayerInteractionCannonballTest, ASourceDestroyedWhileRememberedIsNeverCalled) {
  captain->battling = true;
  GameObject* source = TriggerBody("BallPile", {0, 0, 0});
  source->AddComponent<StackBallSource>();
  engine.Step(kDt);
  // Fatal on purpose: if no source had been remembered, the checks below would pass without
  // showing anything.
  ASSERT_TRUE(captain->ballSource);
  Destroy(source);
  const int carried = stack->GetElementCount();
  engine.Run(4, kDt);
  EXPECT_FALSE(captain->ballSource);
  const int after = stack->GetElementCount();
  EXPECT_LE(after, carried + 1) << "at most the frame of the destruction";
  // The first four frames allow for one late ball. From here on the count must stand still.
  engine.Run(4, kDt);
  EXPECT_EQ(stack->GetElementCount(), after);
}

// When the stage pools cannonballs, the stack is filled from the pool and every ball spent (loaded,
// stored, dropped or thrown overboard) goes back to it instead of being destroyed; a throw whose ball
// was taken back meanwhile stops moving it. No battle makes an object.
TEST_F(PlayerInteractionCannonballTest, PooledBallsComeFromThePoolAndEveryBallSpentGoesBackToIt) {
  GameObject::Create("GameManager")->AddComponent<GameManager>();
  GameObject* pooledBall = engine.CreateTemplate("PooledBall");
  // The recorder is on the pooled ball too, so an empty `gone` at the end shows that the balls
  // were handed back and not destroyed.
  pooledBall->AddComponent<BallRecorder>();
  // The pooling manager is given the address of this local, so it has to stay alive for as long as
  // the pool is used.
  game::PoolRecipe recipe;
  recipe.poolablePrefab = pooledBall->AddComponent<game::StandardPoolable>();
  // Equal to the stack's limit: a full stack leaves the queue empty, and a queue of four means
  // that each ball has come back.
  recipe.startingPoolSize = 4;
  recipe.poolType = game::Pool::PoolType::Dynamic;
  GameObject* pools = GameObject::Create("Pools");
  // Switched off while the recipe is added, so that the manager finds its list filled when it
  // becomes active.
  pools->SetActive(false);
  pools->AddComponent<game::PoolingManager>()->poolRecipes.emplace_back(&recipe);
  pools->SetActive(true);
  game::Pool* pool = game::PoolingManager::instance->GetPool(recipe);
  captain->ballPrefab = pooledBall;
  GameObject* source = TriggerBody("BallPile", {0, 0, 0});
  source->AddComponent<StackBallSource>();
  engine.Step(kDt);
  // Taken once the pool and the pile exist. The pool is dynamic, so a fourth ball that was not
  // returned in time would make it grow, and the comparison at the end would show that.
  const size_t objects = engine.ObjectCount();

  // A full stack forgets its source: the captain comes back to the pile (it is switched on again).
  auto fill = [&] {
    captain->battling = true;
    // The pile stays off for a whole step so that the old contact ends. Without that gap the
    // captain would still count as standing there and no new entry would bring the source back.
    source->SetActive(false);
    engine.Step(kDt);
    source->SetActive(true);
    engine.Step(kDt);
    for (int frames = 0; !stack->IsFull() && frames < 16; ++frames) engine.Step(kDt);
    // A fatal assertion inside a lambda returns from the lambda alone; the test body goes on after
    // fill().
    ASSERT_TRUE(stack->IsFull());
    EXPECT_TRUE(pool->queue.empty());
    for (int i = 0; i < stack->GetElementCount(); ++i)
      EXPECT_EQ(stack->GetElement(i)->gameObject().GetComponent<game::StandardPoolable>()->pool, pool);
  };
  // Dropped when the battle ends.
  fill();
  captain->battling = false;
  engine.Run(2, kDt);
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_EQ(pool->queue.size(), 4u);

  // Thrown overboard: back once each throw has landed.
  fill();
  captain->DiscardAllCannonballs(true);
  // A throw lasts 0.85 s, or 54.4 frames, so the balls are in the air after 54 frames and back in
  // the pool with the 55th.
  engine.Run(54, kDt);
  EXPECT_EQ(pool->queue.size(), 0u) << "still flying";
  engine.Run(1, kDt);
  EXPECT_EQ(pool->queue.size(), 4u);

  // Thrown, then all taken back mid-throw (a stage change): the throws leave the idle balls alone.
  fill();
  captain->DiscardAllCannonballs(true);
  engine.Run(20, kDt);
  // Twenty frames into the throw the pool takes the balls back while the throws still have about
  // 35 frames to run.
  pool->ReclaimAll();
  std::vector<Vec3> parked;
  for (size_t i = 0; i < pool->queue.size(); ++i) parked.push_back(pool->queue[i]->transform().position());
  // 20 + 40 = 60 frames, past the landing at 55. A throw still at work would by then have moved an
  // idle ball or returned it a second time, which the size and position checks would catch.
  engine.Run(40, kDt);
  ASSERT_EQ(pool->queue.size(), 4u);
  // Compared exactly rather than with Near, since a ball that nobody touches keeps the very same
  // position.
  for (size_t i = 0; i < parked.size(); ++i) EXPECT_EQ(pool->queue[i]->transform().position(), parked[i]);

  EXPECT_TRUE(BallRecorder::gone.empty()) << "no ball was destroyed";
  EXPECT_EQ(engine.ObjectCount(), objects);
}

// A sea jump throws every ball to the side of the ship the captain stands on.
class PlayerInteractionThrowTest : public PlayerInteractionFixture,
                                   public ::testing::WithParamInterface<float> {};

TEST_P(PlayerInteractionThrowTest, BallsThrownOverboardLandOnTheCaptainsSideAtMinusTwo) {
  GameObject::Create("GameManager")->AddComponent<GameManager>();
  captain->transform().SetPosition({GetParam(), 1, 0});
  captain->battling = true;
  std::vector<float> zs;
  for (int i = 0; i < 3; ++i) {
    GameObject* ball = Instantiate(*ballPrefab);
    ball->SetActive(true);
    // Each ball gets its own height (2, 3, 4) and depth (0, 1, 2). Landing at the same x and y
    // then shows that the end of the throw does not depend on the starting height, and the depths
    // tell the balls apart.
    ball->transform().SetPosition({GetParam(), 2.0f + static_cast<float>(i), static_cast<float>(i)});
    zs.push_back(static_cast<float>(i));
    stack->Push(&ball->transform());
  }
  captain->DiscardAllCannonballs(true);
  // The battle ends straight after the throw. The balls have already left the stack, so the drop
  // at the end of a battle must not cut their flight short.
  captain->battling = false;
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_FALSE(animator->carrying);
  // 0.85 s is 54.4 frames of 1/64 s: in flight after 54, gone after 55.
  engine.Run(54, kDt);
  EXPECT_TRUE(BallRecorder::gone.empty());
  engine.Run(1, kDt);
  ASSERT_EQ(BallRecorder::gone.size(), 3u);
  // The side follows the sign of the captain's x: from -3 the balls land at -12.5, from 3 at 12.5.
  const float side = GetParam() < 0 ? -12.5f : 12.5f;
  for (const Vec3& at : BallRecorder::gone) {
    EXPECT_FLOAT_EQ(at.x, side);
    EXPECT_FLOAT_EQ(at.y, -2.0f);
  }
  std::vector<float> landedZ;
  for (const Vec3& at : BallRecorder::gone) landedZ.push_back(at.z);
  // Sorted because the balls are recorded as they are destroyed, in an order the test does not
  // prescribe. Matching the starting depths exactly means that the throw leaves z alone.
  std::sort(landedZ.begin(), landedZ.end());
  EXPECT_EQ(landedZ, zs);
}

INSTANTIATE_TEST_SUITE_P(PlayerInteractionSides, PlayerInteractionThrowTest, ::testing::Values(-3.0f, 3.0f));

// A kinematic captain away from the zone at the origin, and a 2 x 2 x 2 trigger zone there.
TestCaptain* MakeTestCaptain() {
  GameObject* go = GameObject::Create("Captain");
  // Ten units away he is well outside the zone, which reaches one unit from the origin, so the
  // step in SetUp raises no entry.
  go->transform().SetPosition({0, 0, -10});
  auto* body = go->AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  go->AddComponent<CapsuleCollider>()->height = 1.8f;
  return go->AddComponent<TestCaptain>();
}
GameObject* MakeTriggerZone(const char* name) {
  GameObject* zone = GameObject::Create(name);
  zone->transform().SetLocalScale({2, 2, 2});
  // The zone has no Rigidbody of its own; in these tests the body belongs to whoever walks in.
  zone->AddComponent<BoxCollider>()->isTrigger = true;
  return zone;
}

class PlayerCollisionTest : public gametest::GameFixture {
 protected:
  void SetUp() override {
    captain = MakeTestCaptain();
    GameObject* zone = MakeTriggerZone("Zone");
    signaller = zone->AddComponent<PlayerCollisionSignaller>();
    // Both events write to one list, so a missing, repeated or misordered event shows up in a
    // single comparison.
    signaller->PlayerEnteredEvent.Add(signaller, [this] { events.push_back("in"); });
    signaller->PlayerExitedEvent.Add(signaller, [this] { events.push_back("out"); });
    engine.Step(kDt);
  }

  TestCaptain* captain = nullptr;
  PlayerCollisionSignaller* signaller = nullptr;
  std::vector<std::string> events;
};

TEST_F(PlayerCollisionTest, OnlyTheCaptainIsNoticedFromEntryToExit) {
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({0, 0, -10});
  auto* body = crate->AddComponent<Rigidbody>();
  body->isKinematic = true;
  crate->AddComponent<SphereCollider>();
  // The crate is stepped once outside the zone so that its move to the origin is a real entry,
  // just like the captain's. What sets the two apart for the signaller is that the crate has no
  // PlayerController.
  engine.Step(kDt);
  crate->transform().SetPosition({0, 0, 0});
  engine.Run(3, kDt);
  EXPECT_TRUE(events.empty()) << "not the captain";
  EXPECT_FALSE(signaller->IsPlayerInside());

  captain->transform().SetPosition({0, 0, 0});
  // A few frames rather than one, to leave room for a fixed step to run and report the contact.
  engine.Run(3, kDt);
  EXPECT_EQ(events, (std::vector<std::string>{"in"}));
  EXPECT_TRUE(signaller->IsPlayerInside());
  EXPECT_EQ(signaller->player.Get(), captain);
  captain->transform().SetPosition({0, 0, 10});
  engine.Run(3, kDt);
  EXPECT_EQ(events, (std::vector<std::string>{"in", "out"}));
  EXPECT_FALSE(signaller->IsPlayerInside());
}

class PlayerAreaTest : public gametest::GameFixture {
 protected:
  void SetUp() override {
    captain = MakeTestCaptain();
    GameObject* zone = MakeTriggerZone("Area");
    // The group is in place before the controller is added, because the controller picks its
    // canvas from among the children.
    group = GameObject::Create("Prompt", &zone->transform())->AddComponent<ui::CanvasGroup>();
    area = zone->AddComponent<PlayerAreaController>();
    area->PlayerEnteredEvent.Add(area, [this] { events.push_back("in"); });
    area->PlayerExitedEvent.Add(area, [this] { events.push_back("out"); });
    engine.Step(kDt);
  }

  // Steps until the captain is noticed; the frame of his entry then fades once.
  void WalkIn() {
    captain->transform().SetPosition({0, 0, 0});
    // Stopping in the very frame he is noticed matters: the fade test compares the alpha then with
    // a single Decay step from 0. The limit of four frames prevents an endless loop.
    for (int i = 0; i < 4 && !area->player; ++i) engine.Step(kDt);
  }

  TestCaptain* captain = nullptr;
  ui::CanvasGroup* group = nullptr;
  PlayerAreaController* area = nullptr;
  std::vector<std::string> events;
};

TEST_F(PlayerAreaTest, ThePromptFadesInAtRateFifteenAndCatchesPressesOnlyOnceShown) {
  EXPECT_EQ(area->canvas.Get(), group) << "the first group among the children";
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksRaycasts);
  WalkIn();
  ASSERT_EQ(events, (std::vector<std::string>{"in"}));
  EXPECT_EQ(area->targetAlpha, 1);
  // From here the test runs the fade alongside the prompt, feeding each result into the next step,
  // so the alpha is compared in every frame and not just at the end.
  float expected = BramoUtilities::Decay(0, 1, 15, kDtf);
  EXPECT_FLOAT_EQ(group->alpha, expected);
  int frames = 0;
  while (group->alpha < 1 && frames < 200) {
    EXPECT_FALSE(group->blocksRaycasts) << "alpha " << group->alpha;
    engine.Step(kDt);
    ++frames;
    expected = BramoUtilities::Decay(expected, 1, 15, kDtf);
    // Decay closes part of the remaining gap each time and would creep towards 1, so the last
    // hundredth is skipped: 0.995 becomes exactly 1. Presses are caught only from that value on.
    if (1 - expected < 0.01f) expected = 1;
    EXPECT_FLOAT_EQ(group->alpha, expected);
  }
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(group->blocksRaycasts);
}

TEST_F(PlayerAreaTest, BlockingHidesThePromptWithoutAnExitAndUnblockingWaitsForAReentry) {
  WalkIn();
  engine.RunFor(1.0, kDt);
  ASSERT_EQ(group->alpha, 1.0f);
  // Blocking forgets the captain at once and turns the fade round, as the next two checks show
  // before a frame has passed.
  area->ToggleTriggerEntry(false);
  EXPECT_FALSE(area->player);
  EXPECT_EQ(area->targetAlpha, 0);
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_FALSE(group->blocksRaycasts);
  EXPECT_EQ(events, (std::vector<std::string>{"in"})) << "no exit event";

  // He has not moved, so his contact with the zone is an old one and no new entry is reported. He
  // has to leave and walk in again for the prompt to return.
  area->ToggleTriggerEntry(true);
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(group->alpha, 0.0f) << "still standing inside: not noticed again";
  captain->transform().SetPosition({0, 0, 10});
  engine.RunFor(0.25, kDt);
  EXPECT_EQ(events, (std::vector<std::string>{"in"})) << "an exit for a forgotten captain does nothing";
  WalkIn();
  EXPECT_EQ(events, (std::vector<std::string>{"in", "in"}));
  EXPECT_GT(group->alpha, 0);
}

}  // namespace

namespace {

using PlayerInteractionHelmTest = PlayerInteractionFixture;

// The wheel held through the captain: off a voyage it turns once to his rudder and lets him go,
// and the spot hears the cancel.
TEST_F(PlayerInteractionHelmTest, TheHelmHoldsTheWheelThroughTheCaptainAndLetsGoOffAVoyage) {
  Transform* rudder = Point("FakeRudder", {0, 0, 0});
  rudder->SetParent(&captain->transform());
  // Neither the captain nor the use point is turned, so this local angle is also the rudder's
  // world rotation and can be compared directly with the wheel's.
  rudder->SetLocalRotation(Euler(0, 0, 40));
  handler->fakeRudder = rudder;
  GameObject* helmGo = GameObject::Create("Helm");
  auto* helm = helmGo->AddComponent<HelmController>();
  helm->usePoint = Point("HelmUse", {1, 0, 2});
  Transform* wheel = Point("Wheel", {1, 1, 3});
  helm->HelmRudder = wheel;
  int cancels = 0;
  handler->CancelEvent.Add(handler, [&cancels] { ++cancels; });
  engine.Step(kDt);

  helm->Helming();
  EXPECT_TRUE(handler->helming);
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"Indicator Helming"}));
  EXPECT_TRUE(helm->animateSquare);
  // A single frame does both things: the wheel takes on the rudder's rotation, and the helm lets
  // go because there is no voyage.
  engine.Step(kDt);
  EXPECT_FALSE(handler->helming) << "no voyage: the helm lets go";
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(helm->animateSquare);
  const Quat turned = wheel->rotation();
  const Quat expected = Euler(0, 0, 40);
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1 rather than the components with each other.
  EXPECT_NEAR(std::abs(glm::dot(turned, expected)), 1.0f, 1e-5f);
  engine.Run(4, kDt);
  EXPECT_EQ(cancels, 1);
}

}  // namespace

namespace {

class PlayerInteractionShipTest : public gametest::ShipSceneFixture {};

// The captain follows the real ship: he starts at its spawn point, keeps his balls while it
// fights, and loses them when the battle is sunk or the harbor is entered; the lookout's slide
// furls the active ship's sails.
TEST_F(PlayerInteractionShipTest, TheCaptainSpawnsOnTheActiveShipAndDropsHisBallsOutOfBattle) {
  game::PlayerShipManager* ships = BuildShip({ShipType::Sloop});
  GameObject* go = GameObject::Create("Captain");
  // Far from the spawn point, so that finding him there shows he was moved.
  go->transform().SetPosition({9, 9, 9});
  auto* carried = GameObject::Create("Stack", &go->transform())->AddComponent<StackController>();
  // The plain controller and handler are used here, not the test subclasses, so the battle state,
  // the spawn point and the sails come from the ship.
  auto* captain = go->AddComponent<PlayerController>();
  auto* handler = go->AddComponent<PlayerInteractionHandler>();
  handler->RopeJumpTravelTime = 0.25f;
  engine.Step(kDt);
  ASSERT_TRUE(ships->activeShip);
  EXPECT_TRUE(Near(captain->transform().position(), ships->activeShip->playerSpawnPoint->position()));

  auto* battle = GameObject::Create("Battle")->AddComponent<gametest::BattleStandIn>();
  ships->activeShipBattle = battle;
  ships->movementState = State::ShipBattle;
  auto load = [&] {
    for (int i = 0; i < 2; ++i) carried->Push(&GameObject::Create("Ball")->transform());
  };
  load();
  engine.Run(4, kDt);
  EXPECT_EQ(carried->GetElementCount(), 2) << "kept while the battle goes on";
  battle->dead = true;
  engine.Step(kDt);
  EXPECT_TRUE(carried->IsEmpty());

  // The battle is alive again before the second load, so the loss that follows is due to the
  // harbor event alone. It empties the stack within Raise, without a frame being stepped.
  battle->dead = false;
  load();
  ships->HarborEnteredEvent.Raise();
  EXPECT_TRUE(carried->IsEmpty());

  auto* hull = dynamic_cast<gametest::RecordingShip*>(ships->activeShip.Get());
  ASSERT_NE(hull, nullptr);
  // Cleared so that the comparison below covers just what the descent asks of the ship.
  hull->calls.clear();
  // The seat is null here: the descent still runs its course and reaches the sails. The 0.25 s
  // that follow match the jump time set above.
  handler->DeActivateBirdView(&GameObject::Create("RopeFoot")->transform(), nullptr);
  engine.RunFor(0.25, kDt);
  EXPECT_EQ(hull->calls, (std::vector<std::string>{"sails out"}));
}

}  // namespace

namespace {

using PlayerInteractionLivenessTest = PlayerInteractionFixture;

// A spot that counts the cancels it hears.
class CountingSpot : public BaseArcadeInteraction {
  ENGINE_COMPONENT(CountingSpot)

 public:
  // Shared by the spots and readable after one of them is destroyed; the test resets it before
  // use.
  static inline int heard = 0;
  void OnCancel() override {
    // The base reaction is kept, so the spot behaves like an ordinary one and is merely counted as
    // well.
    BaseArcadeInteraction::OnCancel();
    ++heard;
  }
};

TEST_F(PlayerInteractionLivenessTest, DestroyedSpotsAndCannonsAreNeverCalled) {
  CountingSpot::heard = 0;
  GameObject* keptGo = GameObject::Create("KeptSpot");
  keptGo->AddComponent<CountingSpot>();
  GameObject* goneGo = GameObject::Create("GoneSpot");
  goneGo->AddComponent<CountingSpot>();
  captain->battling = true;
  GameObject* gunGo = TriggerBody("Cannon", {0, 0, 0});
  auto* gun = gunGo->AddComponent<TestCannon>();
  // Ready from the start, the cannon wants no ball, yet it is remembered on contact. That is the
  // state needed here: a remembered cannon that is then destroyed.
  gun->shots = 0;
  engine.Step(kDt);
  ASSERT_EQ(captain->RememberedCannon(), gun);

  Destroy(goneGo);
  Destroy(gunGo);
  engine.Step(kDt);
  EXPECT_EQ(captain->RememberedCannon(), nullptr);
  GameObject* ball = Instantiate(*ballPrefab);
  ball->SetActive(true);
  stack->Push(&ball->transform());
  engine.Run(2, kDt);
  EXPECT_EQ(stack->GetElementCount(), 1) << "no cannon to load";

  handler->ActivateFishing(Point("Rail", {1, 0, 0}));
  Touch();
  // Two spots were made and one destroyed, so a count of 2 would mean that the cancel had reached
  // the destroyed one.
  EXPECT_EQ(CountingSpot::heard, 1) << "only the living spot";
}

}  // namespace
