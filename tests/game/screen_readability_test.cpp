// The screen reads at a glance: before the first touch only the menu shows; at the mooring the pads'
// badges do not cover each other and every label's text lies inside its label and the screen; a
// label that follows the world stays whole on the screen; the treasure's claim panel keeps clear of
// the captain and its rewarded button says what it pays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/draw/TextLayout.h"
#include "engine/ui/draw/UiRenderer.h"
#include "game/activities/TreasureCrossController.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ui/WorldPointFollower.h"
#include "game/upgrades/RewardedButton.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;
using engine::ui::Rect;
using engine::ui::RectTransformUtility;

namespace {

constexpr float kSlack = 0.5f;  // pixels

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool Within(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}
std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}
float DrawnAlpha(const GameObject& o) {
  return o.activeInHierarchy() ? engine::ui::CanvasGroup::Resolve(o).alpha : 0;
}

class ScreenReadabilityTest : public gametest::StageFixture {
 protected:
  // The stage as it comes up, before anybody touches the screen.
  void LaunchWithoutTouching(double seconds) {
    Screen::SetSize(540, 960);
    ASSERT_TRUE(InstallGame(engine, AppOptions{}));
    engine.RunFor(seconds, kDt);
    ASSERT_TRUE(PlayerShipManager::instance);
  }
  std::vector<WorldPointFollower*> Badges() {
    std::vector<WorldPointFollower*> all, badges;
    for (GameObject* root : engine.ActiveScene().GetRootGameObjects()) {
      all.clear();
      root->GetComponentsInChildren(all, true);
      for (WorldPointFollower* f : all)
        if (f->gameObject().name == "Badge") badges.push_back(f);
    }
    return badges;
  }
  GameObject& Board() {
    return HarborManager::instance->transform().Find("TradeArea/Board/Area/Panel")->gameObject();
  }
  static Rect Bounds(const GameObject& o) {
    Rect r;
    EXPECT_TRUE(RectTransformUtility::ScreenBounds(*o.GetComponent<engine::ui::RectTransform>(), r))
        << o.name;
    return r;
  }
  // What the camera shows of the captain: the box around his body, feet to the top of his head.
  static Rect CaptainOnScreen() {
    const Camera& camera = *Camera::main();
    const Vec3 feet = PlayerController::instance->transform().position();
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (float x : {-0.3f, 0.3f})
      for (float y : {0.0f, 1.8f})
        for (float z : {-0.3f, 0.3f}) {
          const Vec3 p = camera.WorldToScreenPoint(feet + Vec3{x, y, z});
          EXPECT_GT(p.z, 0) << "the captain is behind the camera";
          lo = glm::min(lo, Vec2(p));
          hi = glm::max(hi, Vec2(p));
        }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  static Rect ScreenRect() {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  }
  // Every label drawn on a screen canvas now: its laid-out text inside its own box, its box on the screen.
  void ExpectEveryShownLabelInsideItsBoxAndTheScreen() {
    // A headless run draws nothing; the UI's drawing lays every shown label out as the window would.
    engine.Module<engine::ui::UiRenderer>().Build();
    std::vector<engine::ui::Text*> texts;
    for (GameObject* root : engine.ActiveScene().GetRootGameObjects()) {
      std::vector<engine::ui::Text*> some;
      root->GetComponentsInChildren(some, false);
      texts.insert(texts.end(), some.begin(), some.end());
    }
    int checked = 0;
    for (const engine::ui::Text* t : texts) {
      if (!t->isActiveAndEnabled() || t->text.empty() || DrawnAlpha(t->gameObject()) <= 0 || t->color.a <= 0)
        continue;
      const engine::ui::RectTransform* rt = t->rectTransform();
      if (!rt->canvas() || rt->canvas()->renderMode != engine::ui::CanvasRenderMode::ScreenSpaceOverlay)
        continue;
      ASSERT_TRUE(t->layout) << t->gameObject().Path() << " was never drawn";
      const Rect box = rt->rect(), text = t->layout->bounds();
      EXPECT_TRUE(Within(text, box)) << t->gameObject().Path() << " \"" << t->text << "\": text "
                                     << Describe(text) << " spills out of its box " << Describe(box);
      EXPECT_TRUE(Within(Bounds(t->gameObject()), ScreenRect()))
          << t->gameObject().Path() << " \"" << t->text
          << "\" is cut at the screen's edge: " << Describe(Bounds(t->gameObject()));
      ++checked;
    }
    EXPECT_GE(checked, 6) << "the counters, the stall's numbers and button, the badges and SET SAIL";
  }
};

}  // namespace

TEST_F(ScreenReadabilityTest, BeforeTheFirstTouchOnlyTheMenuShowsAndAfterItTheBoardsAndSetSailDo) {
  // Long enough for the ship to sail in and moor while the menu is up.
  LaunchWithoutTouching(20);
  ASSERT_EQ(state(), State::IdleAtHarbor);
  GameObject& sail = Object("Canvas/SailButton");
  ASSERT_TRUE(sail.activeInHierarchy()) << "offered by the moored ship";
  EXPECT_FALSE(testtouch::Finger::Pressable(sail)) << "SET SAIL over the title";
  EXPECT_EQ(DrawnAlpha(sail), 0);
  EXPECT_EQ(DrawnAlpha(Board()), 0) << "the stall's board over the title";
  EXPECT_FALSE(testtouch::Finger::Pressable(Board().transform().Find("Sell")->gameObject()))
      << "SELL takes no press";
  const std::vector<WorldPointFollower*> badges = Badges();
  ASSERT_EQ(badges.size(), 5u)
      << "the fishing spot's, the galley's, the two deck guns' and the hull hatches' pads";
  for (const WorldPointFollower* badge : badges)
    EXPECT_EQ(DrawnAlpha(badge->gameObject()), 0) << "a pad's badge over the title";
  EXPECT_EQ(DrawnAlpha(Object("Canvas/Screens/MainMenu")), 1);

  finger.Tap({270, 900});
  engine.Step(kDt);
  EXPECT_LT(DrawnAlpha(Object("Canvas/Screens/MainMenu")), 1) << "the menu goes with the first touch";
  EXPECT_TRUE(testtouch::Finger::Pressable(sail));
  EXPECT_EQ(DrawnAlpha(Board()), 1);
  for (const WorldPointFollower* badge : badges) EXPECT_EQ(DrawnAlpha(badge->gameObject()), 1);
  // And it works: SET SAIL sends the ship out.
  TapSail();
  EXPECT_TRUE(StepUntil(State::Voyaging, 5));
}

TEST_F(ScreenReadabilityTest, AtTheMooringTheBadgesReadApartAndEveryLabelFitsItsBoxAndTheScreen) {
  // Big counts, so the counters have to shrink their numbers to fit.
  Prefs::SetInt("n_Doubloon_count", 1234567);
  Prefs::SetInt("n_TradeGoods_count", 100);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(2.0, kDt);  // the pads grow in and the game camera has taken over
  ASSERT_EQ(Badges().size(), 5u)
      << "the fishing spot's, the galley's, the two deck guns' and the hull hatches' pads";
  const std::vector<WorldPointFollower*> badges = Badges();

  // Where the captain comes aboard, at the bow, the stern and either rail (the camera follows him),
  // and on each pad, paying.
  const Vec3 deck = Ship().Find("PlayerSpawn")->position();
  std::vector<Vec3> spots;
  for (const Vec3 offset :
       {Vec3{0, 0, 0}, Vec3{0, 0, 4}, Vec3{0, 0, -3.5f}, Vec3{-1.6f, 0, 0}, Vec3{1.6f, 0, 1}})
    spots.push_back(deck + offset);
  for (const WorldPointFollower* badge : badges) spots.push_back(badge->target->position());
  for (const Vec3 spot : spots) {
    SCOPED_TRACE(testing::Message() << "captain at " << spot.x << ", " << spot.z);
    PlaceCaptain(spot);
    engine.RunFor(0.5, kDt);
    const Rect captain = CaptainOnScreen();
    for (size_t i = 0; i < badges.size(); ++i) {
      const Rect a = Bounds(badges[i]->gameObject());
      EXPECT_EQ(DrawnAlpha(badges[i]->gameObject()), 1);
      for (size_t j = i + 1; j < badges.size(); ++j) {
        const Rect b = Bounds(badges[j]->gameObject());
        EXPECT_FALSE(Overlap(a, b)) << "one badge covers the other: "
                                    << badges[i]->target->gameObject().Path() << Describe(a) << " and "
                                    << badges[j]->target->gameObject().Path() << Describe(b);
      }
      EXPECT_FALSE(Overlap(a, captain)) << badges[i]->target->gameObject().Path() << "'s badge "
                                        << Describe(a) << " hides the captain " << Describe(captain);
      if (DrawnAlpha(Board()) > 0) {
        EXPECT_FALSE(Overlap(a, Bounds(Board())))
            << badges[i]->target->gameObject().Path() << "'s badge " << Describe(a)
            << " under the stall's board " << Describe(Bounds(Board()));
      }
    }
    ExpectEveryShownLabelInsideItsBoxAndTheScreen();
  }
}

TEST_F(ScreenReadabilityTest, TheClaimPanelKeepsClearOfTheCaptainAndItsRewardedButtonSaysWhatItPays) {
  Launch();
  SailToFirstIsland();
  DiveIn();
  const PlunderVoyage* island = PlayerShipManager::instance->activePlunder.Get();
  ASSERT_NE(island, nullptr);
  auto* cross = island->clonedHolder->transform()
                    .Find("TreasureCross")
                    ->gameObject()
                    .GetComponent<TreasureCrossController>();
  ASSERT_NE(cross, nullptr);
  // Beside the cross, where the captain stands as he digs.
  PlaceCaptain(cross->transform().position());
  engine.RunFor(0.5, kDt);
  TapPrompt(Kind::Dig);
  engine.RunFor(TreasureCrossController::kDigSeconds + TreasureCrossController::kChestRiseSeconds + 1.0, kDt);
  ASSERT_TRUE(cross->chestSpawned);

  GameObject& rewarded = cross->rewardedButton->gameObject();
  const auto* label = cross->rewardedText.Get();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "<br>375 <sprite=\"doubloon\">") << "the day-1 claim of 125, three times over";
  EXPECT_EQ(cross->regularText->text, "<br>125 <sprite=\"doubloon\">");

  // The panel is up, whole on the screen and off the captain, wherever he stands near the cross.
  const GameObject& panel = cross->panelHolder->gameObject();
  for (const Vec3 step : {Vec3{0, 0, 0}, Vec3{0, 0, -2}, Vec3{1.5f, 0, 1}, Vec3{-2, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "captain " << step.x << ", " << step.z << " from the cross");
    PlaceCaptain(cross->transform().position() + step);
    engine.RunFor(0.5, kDt);
    ASSERT_GT(DrawnAlpha(panel), 0.99f);
    const Rect figure = CaptainOnScreen();
    const Rect drawn = Bounds(panel);
    EXPECT_FALSE(Overlap(drawn, figure))
        << "the panel " << Describe(drawn) << " covers the captain " << Describe(figure);
    EXPECT_TRUE(Within(drawn, ScreenRect())) << Describe(drawn);
  }

  // It pays what it says: a finished advertisement brings 375 doubloons to the counter.
  PlaceCaptain(cross->transform().position());
  engine.RunFor(0.5, kDt);
  ResourceController& doubloons =
      *ResourceManager::instance->GetController(ResourceController::ResourceType::Doubloon);
  const int before = doubloons.GetResource();
  Tap(rewarded);
  engine.RunFor(5.0, kDt);
  EXPECT_TRUE(cross->treasureTaken);
  EXPECT_EQ(doubloons.GetResource() - before, 375);
}

TEST_F(ScreenReadabilityTest, AtTheStallTheBoardKeepsClearOfTheCaptainAndItsSellTakesHisPress) {
  Prefs::SetInt("n_TradeGoods_count", 30);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  const Transform& stall = *HarborManager::instance->transform().Find("TradeArea");
  // On the quay in front of the stall and under its board, as he stands to sell.
  const Vec3 front = stall.TransformPoint({0, 0, 1.6f}), back = stall.TransformPoint({0, 0, -1.6f});
  const Vec3 ship = Ship().position();
  PlaceCaptain(glm::distance(front, ship) < glm::distance(back, ship) ? front : back);
  engine.RunFor(0.5, kDt);
  const Rect board = Bounds(Board()), captain = CaptainOnScreen();
  EXPECT_EQ(DrawnAlpha(Board()), 1);
  EXPECT_FALSE(Overlap(board, captain))
      << "the board " << Describe(board) << " hides the captain " << Describe(captain);
  EXPECT_TRUE(Within(board, ScreenRect()));
  ExpectEveryShownLabelInsideItsBoxAndTheScreen();

  const ResourceController& goods =
      *ResourceManager::instance->GetController(ResourceController::ResourceType::TradeGoods);
  Tap(Board().transform().Find("Sell")->gameObject());
  EXPECT_EQ(goods.GetResource(), 20) << "ten goods sold for twenty doubloons";
}

// ---------------------------------------------------------------- one label that follows the world

namespace {

class FollowerPlacementTest : public gametest::GameFixture {
 protected:
  FollowerPlacementTest() {
    Screen::SetSize(540, 960);
    camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->gameObject().tag = "MainCamera";
    camera->transform().SetPosition({0, 10, -10});
    camera->transform().SetRotation(Euler(45, 0, 0));
    pad = GameObject::Create("Pad");
    GameObject* canvas = GameObject::Create("Canvas", &pad->transform());
    canvas->AddComponent<engine::ui::Canvas>();
    GameObject* label = GameObject::Create("Label", &canvas->transform());
    rect = label->AddComponent<engine::ui::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->sizeDelta = {300, 200};  // 150 x 100 pixels
    follower = label->AddComponent<WorldPointFollower>();
    follower->target = &pad->transform();
  }
  Rect Drawn() const {
    Rect r;
    EXPECT_TRUE(RectTransformUtility::ScreenBounds(*rect, r));
    return r;
  }
  // The world point the camera sees at this screen pixel, on the ground.
  Vec3 GroundAt(Vec2 pixel) const {
    const Ray ray = camera->ScreenPointToRay(pixel);
    return ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
  }

  Camera* camera = nullptr;
  GameObject* pad = nullptr;
  engine::ui::RectTransform* rect = nullptr;
  WorldPointFollower* follower = nullptr;
};

}  // namespace

TEST_F(FollowerPlacementTest, NearOrPastTheEdgeTheWholeBoxStaysOnFarOffItHidesAndBehindItKeepsItsPlace) {
  const Rect screen{0, 0, 540, 960};
  struct Case {
    const char* what;
    Vec2 seenAt;  // where the camera sees the pad
    bool shown;
  };
  const Case cases[] = {{"in the middle", {270, 480}, true},
                        {"at the right edge", {530, 500}, true},
                        {"just past the left edge", {-60, 400}, true},
                        {"just past the bottom", {300, -40}, true},
                        {"far past the right edge", {1400, 480}, false},
                        {"back in view", {200, 600}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pad->transform().SetPosition(GroundAt(c.seenAt));
    engine.Step(kDt);
    EXPECT_EQ(follower->farOff(), !c.shown);
    EXPECT_EQ(engine::ui::CanvasGroup::Resolve(follower->gameObject()).alpha, c.shown ? 1 : 0);
    if (!c.shown) continue;
    const Rect drawn = Drawn();
    EXPECT_TRUE(Within(drawn, screen)) << Describe(drawn);
    if (c.seenAt.x > 100 && c.seenAt.x < 440 && c.seenAt.y > 100 && c.seenAt.y < 860) {
      EXPECT_NEAR(glm::distance(drawn.center(), c.seenAt), 0, 0.05f) << "over the pad where it fits";
    }
  }

  // Behind the camera the projection would mirror: the box keeps its last place and look.
  const Rect last = Drawn();
  pad->transform().SetPosition({0, 0, -30});
  engine.Step(kDt);
  EXPECT_NEAR(glm::distance(Drawn().center(), last.center()), 0, 1e-3f);
  EXPECT_EQ(engine::ui::CanvasGroup::Resolve(follower->gameObject()).alpha, 1);
}
