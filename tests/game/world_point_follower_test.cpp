// A label on a pad's own screen canvas stays over the pad as the main camera sees it, and keeps
// its last place when the pad is behind the camera.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/WorldPointFollower.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

class WorldPointFollowerTest : public gametest::GameFixture {
 protected:
  WorldPointFollowerTest() {
    Screen::SetSize(1080, 1920);
    camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->gameObject().tag = "MainCamera";
    camera->transform().SetPosition({0, 10, -10});
    camera->transform().SetRotation(Euler(45, 0, 0));
    // The pad carries its own screen canvas in the ship's hierarchy, as the content does.
    pad = GameObject::Create("Pad");
    GameObject* canvas = GameObject::Create("Canvas", &pad->transform());
    canvas->AddComponent<ui::Canvas>();
    GameObject* label = GameObject::Create("Label", &canvas->transform());
    rect = label->AddComponent<ui::RectTransform>();
    rect->sizeDelta = {200, 80};
    follower = label->AddComponent<WorldPointFollower>();
    follower->target = &pad->transform();
    follower->worldOffset = {0, 1, 0};
  }
  Vec2 OnScreen() const {
    Vec2 at{0, 0};
    EXPECT_TRUE(rect->LocalToScreen({0, 0}, at));
    return at;
  }

  Camera* camera = nullptr;
  GameObject* pad = nullptr;
  ui::RectTransform* rect = nullptr;
  WorldPointFollower* follower = nullptr;
};

}  // namespace

TEST_F(WorldPointFollowerTest, TheLabelSitsOverTheRaisedPointWhereverThePadGoes) {
  for (Vec3 at : {Vec3{0, 0, 0}, Vec3{3, 0, 2}, Vec3{-2.5f, 0.5f, 6}}) {
    pad->transform().SetPosition(at);
    engine.Step(kDt);
    const Vec3 seen = camera->WorldToScreenPoint(at + Vec3{0, 1, 0});
    const Vec2 label = OnScreen();
    EXPECT_NEAR(label.x, seen.x, 0.05f) << at.x;
    EXPECT_NEAR(label.y, seen.y, 0.05f) << at.x;
  }
}

TEST_F(WorldPointFollowerTest, BehindTheCameraOrWithoutATargetItStaysPut) {
  pad->transform().SetPosition({1, 0, 3});
  engine.Step(kDt);
  const Vec2 last = OnScreen();
  pad->transform().SetPosition({1, 0, -30});
  engine.Step(kDt);
  EXPECT_NEAR(glm::distance(OnScreen(), last), 0, 1e-3f) << "a point behind the camera would mirror";
  follower->target = nullptr;
  pad->transform().SetPosition({2, 0, 2});
  engine.Step(kDt);
  EXPECT_NEAR(glm::distance(OnScreen(), last), 0, 1e-3f);
}
