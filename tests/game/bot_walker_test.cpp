// The bot's walker on the shipped stage: a finger pressed on the joystick's surface and steered along
// the walkable path brings the captain to a spot on deck, round the mast and up the quarterdeck.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "game/bot/BotWalker.h"
#include "game/player/PlayerController.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game::bot;

namespace {

// The walker is run on the real stage, since it needs the baked walkable surface, the joystick and
// the player's camera.
class BotWalkerTest : public gametest::StageFixture {};

TEST_F(BotWalkerTest, ADragAlongThePathBringsTheCaptainToASpotOnDeck) {
  struct Case {
    const char* spot;
    float within;
  };
  // The four walks share one launch, so each begins where the last ended. Each radius is the
  // distance at which the walker reports arrival.
  const Case cases[] = {{"FishingSpot", 0.3f}, {"CrowNest", 0.3f}, {"HelmArea", 0.4f}, {"CookingSpot", 0.3f}};
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(3.5, kDt);  // the camera is the player's again
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spot);
    const Vec3 target = Ship().Find(c.spot)->position();
    const Transform& captain = game::PlayerController::instance->transform();
    BotFingers finger;
    BotWalker walker;
    walker.Start(target, c.within);
    BotWalker::Status status = BotWalker::Status::Walking;
    bool dragged = false;
    // The walker steers by the position the last frame left, then the frame carries the push out.
    // Twenty seconds without arriving ends the loop with the status still Walking, which fails the
    // check below.
    for (double t = 0; t < 20 && status == BotWalker::Status::Walking; t += kDt) {
      finger.Pump();
      status = walker.Step(captain.position(), *Camera::main(), finger);
      engine.Step(kDt);
      // Null while no finger is down, hence the guard; one frame in the Moved phase is enough to
      // set the flag for good.
      const engine::Finger* down = Input::GetFingerById(kMouseFingerId);
      dragged |= down && down->phase == engine::Finger::Moved;
    }
    EXPECT_EQ(status, BotWalker::Status::Arrived);
    EXPECT_TRUE(dragged) << "a drag, not a jump";
    // The frame in which he arrives is still stepped after the verdict, so he may drift a little;
    // 0.05 allows for it.
    EXPECT_LE(LevelDistance(captain.position(), target), c.within + 0.05f);
    engine.Step(kDt);
    EXPECT_FALSE(finger.isDown()) << "the finger is lifted on arrival";
    EXPECT_EQ(Input::GetFingerById(kMouseFingerId), nullptr);
    engine.RunFor(0.5, kDt);
  }
}

TEST_F(BotWalkerTest, ThePushOnScreenPointsWhereTheTargetLiesAndEasesOffNearIt) {
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(3.5, kDt);
  const Camera& camera = *Camera::main();
  // Flattened and made unit length again, so that a tilted camera still gives targets exactly 5
  // away along the ground.
  Vec3 right = camera.transform().right(), forward = camera.transform().forward();
  right.y = forward.y = 0;
  right = glm::normalize(right);
  forward = glm::normalize(forward);
  const Vec3 from{0, 1, 0};
  // With no corners to follow, the push goes straight at the target.
  const NavMeshPath none;
  const Vec2 toRight = BotWalker::Steer(from, from + right * 5.0f, none, camera, 100);
  EXPECT_NEAR(toRight.x, 100, 1e-3);
  EXPECT_NEAR(toRight.y, 0, 1e-3);
  const Vec2 ahead = BotWalker::Steer(from, from + forward * 5.0f, none, camera, 100);
  EXPECT_NEAR(ahead.y, 100, 1e-3) << "up the screen is away from the camera";
  const Vec2 near = BotWalker::Steer(from, from - right * 0.3f, none, camera, 100);
  EXPECT_NEAR(near.x, -35, 1e-3) << "a gentle push close by";
  NavMeshPath round;
  // The first corner is where he stands. The next lies 2 ahead while the target is 5 to the right,
  // so a push up the screen proves the path is followed.
  round.corners = {from, from + forward * 2.0f, from + right * 5.0f};
  const Vec2 corner = BotWalker::Steer(from, from + right * 5.0f, round, camera, 100);
  EXPECT_NEAR(corner.y, 100, 1e-3) << "heads for the next corner, not straight at the target";
}

}  // namespace
