// The captain on the shipped sloop: a drag walks him, and the masts, the fittings and the
// rails stop him, on the real stage content.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerController.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

class DeckWalkTest : public gametest::GameFixture {
 protected:
  void SetUp() override {
    Camera::SetScreenSize(540, 960);
    engine.Module<ui::EventSystem>().SetScreenSize({540, 960});
    ASSERT_TRUE(InstallGame(engine, AppOptions{}));
    engine.RunFor(5.5, kDt);
    ASSERT_TRUE(PlayerController::instance);
    Tap({0.5f, 0.9f});
    engine.RunFor(2.5, kDt);  // the game camera's blend in: the joystick is camera-relative
    ASSERT_TRUE(GameManager::instance->isLevelActive);
  }
  // Queues a finger on the coming frames (positions in screen widths from the bottom-left).
  void Tap(Vec2 at) {
    auto& input = engine.Module<InputModule>();
    uint64_t f = engine.time().frameCount + 1;
    input.Queue({f, 0, at, Finger::Began});
    input.Queue({f + 1, 0, at, Finger::Ended});
  }
  // Holds the joystick deflected from `from` toward `to` for `frames` frames, then lets go.
  void Drag(Vec2 from, Vec2 to, int frames) {
    auto& input = engine.Module<InputModule>();
    uint64_t f = engine.time().frameCount + 1;
    input.Queue({f, 0, from, Finger::Began});
    for (int i = 1; i <= frames; ++i) input.Queue({f + static_cast<uint64_t>(i), 0, to, Finger::Moved});
    input.Queue({f + static_cast<uint64_t>(frames) + 1, 0, to, Finger::Ended});
  }
  // Steers with the joystick as a player would, toward `target` on the deck's plan (screen up is
  // the bow, screen right the quay side); true once within `reach`, releasing the finger then.
  bool SteerTo(Vec3 target, float reach, int frames) {
    auto& input = engine.Module<InputModule>();
    const Vec2 origin{0.5f, 0.3f};
    input.Queue({engine.time().frameCount + 1, 0, origin, Finger::Began});
    engine.Step(kDt);
    bool reached = false;
    for (int i = 0; i < frames && !reached; ++i) {
      Vec3 p = Captain();
      Vec2 d{target.x - p.x, target.z - p.z};
      reached = glm::length(d) < reach;
      Vec2 at = reached ? origin : origin + glm::normalize(d) * 0.1f;
      input.Queue({engine.time().frameCount + 1, 0, at, reached ? Finger::Ended : Finger::Moved});
      engine.Step(kDt);
    }
    if (!reached) {
      input.Queue({engine.time().frameCount + 1, 0, origin, Finger::Ended});
      engine.Step(kDt);
    }
    return reached;
  }
  // In the deck's own frame: the ship rolls with the sea, and the captain with it.
  Vec3 Captain() const {
    Vec3 world = PlayerController::instance->transform().position();
    const Transform* deck = WorldTransform::instance ? WorldTransform::instance->rotationTarget.Get() : nullptr;
    return deck ? deck->InverseTransformPoint(world) : world;
  }
};

}  // namespace

TEST_F(DeckWalkTest, ADragWalksTheCaptainAndReleasingStopsHim) {
  Vec3 start = Captain();
  Drag({0.5f, 0.3f}, {0.5f, 0.45f}, 40);  // up the screen: toward the bow
  engine.Run(42, kDt);
  Vec3 moved = Captain();
  EXPECT_GT(moved.z - start.z, 1.0f) << "the captain walks forward";
  engine.Run(64, kDt);
  Vec3 settled = Captain();
  engine.Run(64, kDt);
  EXPECT_LT(glm::distance(settled, Captain()), 1e-4f) << "no drift after the release";
}

TEST_F(DeckWalkTest, TheRailsAndTheMastStopHim) {
  // Moored, once the harbor preview shot has handed back to the game camera: the joystick is
  // camera-relative.
  bool moored = false;
  PlayerShipManager::instance->HarborEnteredEvent.Add([&] { moored = true; });
  for (int i = 0; i < 64 * 30 && !moored; ++i) engine.Step(kDt);
  ASSERT_TRUE(moored);
  engine.RunFor(3.5, kDt);
  // Straight at the mast (it stands on the centre line at z = 1.2) from the spawn behind it.
  Drag({0.5f, 0.3f}, {0.5f, 0.45f}, 200);
  ASSERT_LT(std::fabs(Captain().x), 0.05f);
  for (int i = 0; i < 202; ++i) {
    engine.Step(kDt);
    Vec3 p = Captain();
    ASSERT_GT(glm::distance(Vec2(p.x, p.z), Vec2(0, 1.2f)), 0.3f) << "inside the mast at frame " << i;
  }
  EXPECT_LT(Captain().z, 1.2f) << "head-on, he is held behind the mast";
  // Walk to starboard and to port for long enough to cross the deck many times over.
  for (float side : {1.0f, -1.0f}) {
    Drag({0.5f, 0.3f}, {0.5f + 0.15f * side, 0.3f}, 200);
    engine.Run(202, kDt);
    Vec3 p = Captain();
    SCOPED_TRACE(side > 0 ? "to the right of the screen" : "to the left");
    EXPECT_LT(std::fabs(p.x), 2.0f) << "he stays inside the rails of a 4.4-wide hull";
    EXPECT_NEAR(p.y, 0.8f, 0.1f) << "on the deck, not in the sea";
  }
}

TEST_F(DeckWalkTest, MooredHeWalksOverTheGangwayOntoTheQuayAndBack) {
  bool moored = false;
  PlayerShipManager::instance->HarborEnteredEvent.Add([&] { moored = true; });
  for (int i = 0; i < 64 * 30 && !moored; ++i) engine.Step(kDt);
  ASSERT_TRUE(moored);
  // The harbor preview shot hands back to the game camera first: the joystick is camera-relative.
  engine.RunFor(3.5, kDt);
  // The gangway's deck end, forward of the spawn on the quay side, then across it.
  EXPECT_TRUE(SteerTo({1.0f, 0.8f, 2.4f}, 0.3f, 192));
  EXPECT_TRUE(SteerTo({4.5f, 1.0f, 2.4f}, 0.3f, 192)) << "he crosses onto the quay";
  EXPECT_NEAR(Captain().y, 1.0f, 0.1f) << "standing on its top";
  EXPECT_TRUE(SteerTo({0.0f, 0.8f, 2.6f}, 0.3f, 192)) << "and comes back aboard over the same planks";
  EXPECT_NEAR(Captain().y, 0.8f, 0.1f);
}
