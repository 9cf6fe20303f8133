// Voyages and days: the order of the day's voyages and the counters stored between launches,
// the travel legs with their boost and randomization, the areas a segment activates, the
// voyage bar, and what happens with missing segments, timers or destroyed partners.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/VoyageSegmentController.h"
#include "game/ship/WorldTransform.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/ui/VoyageBarManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::PlayerShipManager;
using game::VoyageBarManager;
using game::VoyageManager;
using game::VoyageSegmentController;
using game::WorldTransform;
using game::WorldTransformExtensions;

namespace {

using Timer = VoyageSegmentController::VoyageTimer;

// A segment: its name, and one timer per area (fewer entries leave areas without a timer).
struct SegmentPlan {
  std::string name;
  int areas = 1;
  std::vector<Timer> timers;
};

class VoyageTest : public gametest::GameFixture {
 protected:
  Transform* anchor = nullptr;
  PlayerShipManager* ship = nullptr;
  GameObject* voyageRoot = nullptr;
  VoyageManager* vm = nullptr;
  VoyageBarManager* bar = nullptr;
  std::vector<std::string> started;  // segment names, one per VoyageStartedEvent
  int finished = 0;

  void SetUp() override {
    anchor = &GameObject::Create("WorldAnchor")->transform();
    GameObject* world = GameObject::Create("World");
    world->SetActive(false);
    world->AddComponent<WorldTransform>()->positionTarget = anchor;
    world->SetActive(true);
    ship = GameObject::Create("PlayerShip")->AddComponent<PlayerShipManager>();
    ship->travelSpeed = 0;  // the anchor stays put, so placements are easy to read
  }

  // The voyage manager under the anchor with its segments, built inactive and woken at once,
  // as a scene load does.
  void BuildVoyages(const std::vector<SegmentPlan>& plans) {
    voyageRoot = GameObject::Create("Voyages", anchor);
    voyageRoot->SetActive(false);
    for (const SegmentPlan& plan : plans) {
      GameObject* seg = GameObject::Create(plan.name, &voyageRoot->transform());
      auto* c = seg->AddComponent<VoyageSegmentController>();
      c->timers = plan.timers;
      for (int i = 0; i < plan.areas; ++i)
        GameObject::Create(plan.name + "_area" + std::to_string(i), &seg->transform());
    }
    vm = voyageRoot->AddComponent<VoyageManager>();
    voyageRoot->SetActive(true);
    vm->VoyageStartedEvent.Add([this](VoyageSegmentController& s) { started.push_back(s.name()); });
    vm->VoyageFinishedEvent.Add([this] { ++finished; });
    engine.Step(kDt);  // Start: subscriptions
  }

  // A screen canvas with the bar: panel (with fill, label, indicator, wind-line ends) and template.
  void BuildBar() {
    GameObject* canvasObject = GameObject::Create("HUD");
    canvasObject->SetActive(false);
    canvasObject->AddComponent<ui::RectTransform>();
    canvasObject->AddComponent<ui::Canvas>();
    auto rect = [](GameObject* g, Vec2 pos) {
      auto* r = g->AddComponent<ui::RectTransform>();
      r->anchoredPosition = pos;
      return r;
    };
    GameObject* panel = GameObject::Create("Cradle", &canvasObject->transform());
    ui::RectTransform* cradle = rect(panel, {0, 600});
    GameObject* fill = GameObject::Create("Fill", &panel->transform());
    rect(fill, {0, 0});
    auto* fillImage = fill->AddComponent<ui::Image>();
    fillImage->type = ui::ImageType::Filled;
    GameObject* day = GameObject::Create("Day", &panel->transform());
    rect(day, {0, 40});
    auto* dayText = day->AddComponent<ui::Text>();
    GameObject* mult = GameObject::Create("Multiplier", &panel->transform());
    rect(mult, {300, 0});
    auto* multImage = mult->AddComponent<ui::Image>();
    GameObject* from = GameObject::Create("WindStart", &panel->transform());
    ui::RectTransform* startPos = rect(from, {-400, 10});
    GameObject* to = GameObject::Create("WindEnd", &panel->transform());
    ui::RectTransform* endPos = rect(to, {400, 10});
    GameObject* windline = engine.CreateTemplate("Windline");
    windline->AddComponent<ui::RectTransform>();
    windline->AddComponent<ui::Image>();
    bar = canvasObject->AddComponent<VoyageBarManager>();
    bar->cradle = cradle;
    bar->fillImage = fillImage;
    bar->dayText = dayText;
    bar->multiplierImage = multImage;
    bar->startPos = startPos;
    bar->endPos = endPos;
    bar->windlinePrefab = windline->GetComponent<ui::RectTransform>();
    canvasObject->SetActive(true);
    engine.Step(kDt);  // Start: the bar listens to the voyages
  }

  // Frames stepped until `done` holds (checked after each frame); -1 after `limit` frames.
  int FramesUntil(const std::function<bool()>& done, int limit = 64 * 120) {
    for (int f = 1; f <= limit; ++f) {
      engine.Step(kDt);
      if (done()) return f;
    }
    return -1;
  }

  // The segment now being sailed: the one that was last reported started.
  VoyageSegmentController* Sailing() const {
    for (const auto& s : vm->voyageSegments)
      if (s && s->name() == started.back()) return s.Get();
    return nullptr;
  }

  // Sails a whole day from the harbor: each area is reached when it is activated, left a frame
  // later; the harbor is reached once the bar's last section has run.
  void SailDay() {
    const size_t before = started.size();
    const int finishedBefore = finished;
    ship->HarborLeftEvent.Raise();
    ASSERT_EQ(started.size(), before + 1);
    VoyageSegmentController* seg = Sailing();
    ASSERT_NE(seg, nullptr);
    for (int area = 0; area < seg->AreaCount(); ++area) {
      Transform& a = *seg->transform().GetChild(area);
      if (!a.gameObject().activeSelf()) {
        ASSERT_GT(FramesUntil([&] { return a.gameObject().activeSelf(); }), 0);
      }
      ship->VoyageAreaEnteredEvent.Raise();
      engine.Step(kDt);
      ship->VoyageAreaLeftEvent.Raise();
      engine.Step(kDt);
    }
    ASSERT_EQ(finished, finishedBefore + 1);
    ASSERT_GT(FramesUntil([&] { return !vm->IsVoyaging(); }), 0);
    ship->HarborEnteredEvent.Raise();
  }
};

// --- days and the order of the voyages ---

TEST_F(VoyageTest, VoyageDaysSailThreeSegmentsInOrderThenShuffled) {
  Random::InitState(7);
  BuildVoyages({{"S0", 1, {{1, 0}}}, {"S1", 1, {{1, 0}}}, {"S2", 1, {{1, 0}}}});
  LogCapture cap;
  EXPECT_EQ(vm->GetDay(), 1);
  for (int day = 1; day <= 3; ++day) {
    SailDay();
    EXPECT_EQ(vm->GetDay(), day + 1);
    EXPECT_EQ(store.GetInt(VoyageManager::cumulativeVoyagesKey, -1), day);
    EXPECT_EQ(VoyageManager::IsVoyagesRandom(), day == 3) << "day " << day;
  }
  EXPECT_EQ(started, (std::vector<std::string>{"S0", "S1", "S2"}));
  EXPECT_EQ(store.GetInt(VoyageManager::voyageIndexKey, -1), 0);
  EXPECT_EQ(store.GetInt(VoyageManager::randomizerKey, -1), 1);
  // The report after day 1 carries the day that follows it.
  EXPECT_EQ(cap.Count("LevelPassed: 2"), 1);
  EXPECT_EQ(cap.Count("LevelPassed: 4"), 1);

  // From day 4 on the list is shuffled before each voyage and the segment at the stored index is
  // taken: over twelve days the fixed cycle S0, S1, S2 does not come back, the in-memory order
  // changes, and the index keeps cycling through the same three segments.
  std::vector<std::string> cycle;
  std::vector<std::vector<std::string>> orders;
  for (int day = 4; day < 16; ++day) {
    const int index = vm->voyageSegmentIndex;
    SailDay();
    std::vector<std::string> order;
    for (const auto& seg : vm->voyageSegments) order.push_back(seg->name());
    EXPECT_EQ(started.back(), order[static_cast<size_t>(index)]) << "day " << day;
    cycle.push_back(started.back());
    orders.push_back(order);
    EXPECT_EQ(store.GetInt(VoyageManager::voyageIndexKey, -1), day % 3) << "day " << day;
  }
  std::vector<std::string> fixed;
  for (int i = 0; i < 12; ++i) fixed.push_back("S" + std::to_string(i % 3));
  EXPECT_NE(cycle, fixed) << ::testing::PrintToString(cycle);
  const std::vector<std::string> sceneOrder{"S0", "S1", "S2"};
  EXPECT_GT(std::count_if(orders.begin(), orders.end(), [&](const auto& o) { return o != sceneOrder; }), 0);
  for (auto o : orders) {
    std::sort(o.begin(), o.end());
    EXPECT_EQ(o, sceneOrder);
  }
  EXPECT_EQ(vm->GetDay(), 16);
}

// The first day's gentle voyage is sailed once in its turn and never drawn again once the order is
// random: every later day is one of the others, each of them drawn.
TEST_F(VoyageTest, AFirstVoyageOnlySegmentIsNeverDrawnInRandomOrder) {
  Random::InitState(11);
  BuildVoyages({{"S0", 1, {{1, 0}}}, {"S1", 1, {{1, 0}}}, {"S2", 1, {{1, 0}}}});
  vm->voyageSegments[0]->firstVoyageOnly = true;
  for (int day = 1; day <= 3; ++day) SailDay();
  ASSERT_EQ(started, (std::vector<std::string>{"S0", "S1", "S2"}));
  ASSERT_TRUE(VoyageManager::IsVoyagesRandom());
  std::map<std::string, int> drawn;
  for (int day = 4; day < 40; ++day) {
    SailDay();
    ++drawn[started.back()];
  }
  EXPECT_EQ(drawn.count("S0"), 0u) << "the first voyage comes back";
  EXPECT_GT(drawn["S1"], 5);
  EXPECT_GT(drawn["S2"], 5);
}

TEST_F(VoyageTest, VoyageDaysRelaunchMidVoyageKeepsDayAndSegment) {
  BuildVoyages({{"S0", 1, {{1, 0}}}, {"S1", 2, {{1, 0}, {1, 0}}}, {"S2", 1, {{1, 0}}}});
  SailDay();
  ASSERT_EQ(vm->GetDay(), 2);
  // Day 2 under way: the first area reached and left, then the game is quit.
  ship->HarborLeftEvent.Raise();
  ASSERT_EQ(started.back(), "S1");
  ASSERT_GT(FramesUntil([&] { return Sailing()->voyageIndex == 1; }), 0);
  ship->VoyageAreaEnteredEvent.Raise();
  engine.Step(kDt);
  ship->VoyageAreaLeftEvent.Raise();
  engine.Run(10, kDt);
  Destroy(voyageRoot);
  engine.Step(kDt);
  EXPECT_EQ(store.GetInt(VoyageManager::cumulativeVoyagesKey, -1), 1);
  EXPECT_EQ(store.GetInt(VoyageManager::voyageIndexKey, -1), 1);

  // Next launch: the same day number is reported at departure and the same segment is sailed.
  started.clear();
  BuildVoyages({{"S0", 1, {{1, 0}}}, {"S1", 2, {{1, 0}, {1, 0}}}, {"S2", 1, {{1, 0}}}});
  EXPECT_EQ(vm->GetDay(), 2);
  LogCapture cap;
  ship->LeaveHarbor();
  EXPECT_EQ(cap.Count("LevelStarted: 2"), 1);
  ASSERT_EQ(started, (std::vector<std::string>{"S1"}));
  EXPECT_EQ(Sailing()->voyageIndex, 0);
}

// --- travel legs ---

struct BoostCase {
  float boost;
  int legFrames;  // frames of 1/64 s the 4-second leg takes
};

class VoyageBoostTest : public VoyageTest, public ::testing::WithParamInterface<BoostCase> {};

TEST_P(VoyageBoostTest, VoyageLegsShortenWithBoostButNotTheLastSection) {
  const BoostCase c = GetParam();
  BuildVoyages({{"S0", 1, {{4, 0}}}});
  BuildBar();
  vm->SetBoost(c.boost);
  ship->HarborLeftEvent.Raise();
  Transform& area = *vm->voyageSegments[0]->transform().GetChild(0);
  EXPECT_EQ(FramesUntil([&] { return area.gameObject().activeSelf(); }), c.legFrames);
  ship->VoyageAreaEnteredEvent.Raise();
  engine.Step(kDt);
  LogCapture cap;
  ship->VoyageAreaLeftEvent.Raise();
  // One frame to notice the area was left, then 1 s of 1/64 s frames whatever the boost.
  EXPECT_EQ(FramesUntil([&] { return cap.Count("LevelPassed: 2") == 1; }), 1 + 64);
  EXPECT_EQ(bar->currentVoyageIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(Boosts, VoyageBoostTest,
                         ::testing::Values(BoostCase{1, 4 * 64}, BoostCase{2, 2 * 64}, BoostCase{4, 64}),
                         [](const ::testing::TestParamInfo<BoostCase>& param) {
                           return "Boost" + std::to_string(static_cast<int>(param.param.boost));
                         });

TEST_F(VoyageTest, VoyageLegsLastTravelTimeGiveOrTakeRandomization) {
  BuildVoyages({{"S0", 1, {{10, 3}}}});
  VoyageSegmentController& seg = *vm->voyageSegments[0];
  float lo = 100, hi = 0;
  for (int i = 0; i < 400; ++i) {
    const float w = seg.GetWaitTime();
    ASSERT_GE(w, 7.0f);
    ASSERT_LE(w, 13.0f);
    lo = std::min(lo, w);
    hi = std::max(hi, w);
  }
  EXPECT_LT(lo, 8.0f);  // drawn anew each time, over the whole range
  EXPECT_GT(hi, 12.0f);
  ship->HarborLeftEvent.Raise();
  Transform& area = *seg.transform().GetChild(0);
  const int frames = FramesUntil([&] { return area.gameObject().activeSelf(); });
  EXPECT_GE(frames, 7 * 64);
  EXPECT_LE(frames, 13 * 64);
}

// --- segments and their areas ---

TEST_F(VoyageTest, VoyageSegmentsOneAreaIsOneLegThenTheHarbor) {
  BuildVoyages({{"S0", 1, {{2, 0}}}});
  BuildBar();
  ship->HarborLeftEvent.Raise();
  EXPECT_EQ(bar->voyageCount, 2);
  engine.Run(64, kDt);  // half the leg
  EXPECT_NEAR(bar->fillImage->fillAmount, 0.25f, 1e-4f);
  Transform& area = *vm->voyageSegments[0]->transform().GetChild(0);
  ASSERT_EQ(FramesUntil([&] { return area.gameObject().activeSelf(); }), 64);
  ship->VoyageAreaEnteredEvent.Raise();
  engine.Step(kDt);
  EXPECT_EQ(finished, 0);
  ship->VoyageAreaLeftEvent.Raise();
  engine.Step(kDt);
  EXPECT_EQ(finished, 1);
  engine.Run(32, kDt);
  EXPECT_NEAR(bar->fillImage->fillAmount, 0.75f, 1e-4f);  // half the last section
  ASSERT_GT(FramesUntil([&] { return !vm->IsVoyaging(); }), 0);
  EXPECT_FLOAT_EQ(bar->fillImage->fillAmount, 1.0f);
  EXPECT_EQ(vm->GetDay(), 2);
}

TEST_F(VoyageTest, VoyageSegmentsThirdAreaDeactivatesTheFirst) {
  BuildVoyages({{"S0", 3, {{1, 0}, {1, 0}, {1, 0}}}});
  VoyageSegmentController& seg = *vm->voyageSegments[0];
  auto active = [&](int i) { return seg.transform().GetChild(i)->gameObject().activeSelf(); };
  EXPECT_FALSE(active(0) || active(1) || active(2));  // hidden when created
  anchor->SetLocalPosition({0, 0, -30});
  ship->transform().SetPosition({0, 0, 5});
  seg.transform().GetChild(2)->SetLocalPosition({4, 1, 0});
  EXPECT_FALSE(seg.ActivateNext());
  EXPECT_FALSE(seg.ActivateNext());
  EXPECT_TRUE(active(0) && active(1));
  EXPECT_TRUE(seg.ActivateNext());
  EXPECT_FALSE(active(0));
  EXPECT_TRUE(active(1));
  EXPECT_TRUE(active(2));
  // Placed 70 ahead of the ship in the world-local frame, its x and y kept.
  const Vec3 local = WorldTransformExtensions::GetWorldLocalPosition(*seg.transform().GetChild(2));
  const Vec3 shipLocal = WorldTransformExtensions::GetWorldLocalPosition(ship->transform());
  EXPECT_NEAR(local.z, shipLocal.z + 70, 1e-3f);
  EXPECT_NEAR(local.x, 4, 1e-3f);
  EXPECT_NEAR(local.y, 1, 1e-3f);
  // Arriving at the harbor hides the voyage again.
  ship->HarborEnteredEvent.Raise();
  EXPECT_EQ(seg.voyageIndex, 0);
  EXPECT_FALSE(active(1) || active(2));
}

// --- faults: what the routine meets in a damaged scene or save ---

TEST_F(VoyageTest, VoyageFaultsEmptySegmentListStartsNothing) {
  BuildVoyages({});
  LogCapture cap;
  ship->HarborLeftEvent.Raise();
  EXPECT_FALSE(vm->IsVoyaging());
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(cap.Count("No voyage segments"), 1);
  engine.Run(64 * 3, kDt);
  EXPECT_EQ(vm->GetDay(), 1);
  EXPECT_FALSE(store.HasKey(VoyageManager::cumulativeVoyagesKey));
}

TEST_F(VoyageTest, VoyageFaultsStoredIndexOutsideTheListSailsTheFirst) {
  for (int stored : {3, 9, -2}) {
    store.SetInt(VoyageManager::voyageIndexKey, stored);
    LogCapture cap;
    started.clear();
    BuildVoyages({{"S0", 1, {{1, 0}}}, {"S1", 1, {{1, 0}}}, {"S2", 1, {{1, 0}}}});
    EXPECT_EQ(cap.Count("outside the 3 voyage segments"), 1) << stored;
    EXPECT_EQ(vm->voyageSegmentIndex, 0);
    SailDay();
    EXPECT_EQ(started, (std::vector<std::string>{"S0"})) << stored;
    EXPECT_EQ(store.GetInt(VoyageManager::voyageIndexKey, -1), 1);
    Destroy(voyageRoot);
    engine.Step(kDt);
  }
}

TEST_F(VoyageTest, VoyageFaultsAreaWithoutTimerIsALegOfZero) {
  BuildVoyages({{"S0", 2, {{1, 0}}}});
  VoyageSegmentController& seg = *vm->voyageSegments[0];
  ship->HarborLeftEvent.Raise();
  ASSERT_EQ(FramesUntil([&] { return seg.voyageIndex == 1; }), 64);
  ship->VoyageAreaEnteredEvent.Raise();
  engine.Step(kDt);
  LogCapture cap;
  ship->VoyageAreaLeftEvent.Raise();
  // The second area has no timer: it comes up in the frame the first is left, with one line.
  engine.Step(kDt);
  EXPECT_TRUE(seg.transform().GetChild(1)->gameObject().activeSelf());
  EXPECT_EQ(cap.Count("has no timer for area 1"), 1);
  ship->VoyageAreaEnteredEvent.Raise();
  engine.Step(kDt);
  ship->VoyageAreaLeftEvent.Raise();
  ASSERT_GT(FramesUntil([&] { return !vm->IsVoyaging(); }), 0);
  EXPECT_EQ(vm->GetDay(), 2);
  EXPECT_EQ(cap.Count("has no timer"), 1);
}

// --- destroyed partners are never called ---

TEST_F(VoyageTest, VoyageLivenessDestroyedPartnersAreSkipped) {
  BuildVoyages({{"S0", 1, {{1, 0}}}, {"S1", 1, {{1, 0}}}});
  BuildBar();
  ship->HarborLeftEvent.Raise();
  engine.Run(8, kDt);
  // The bar and the world frame go in the middle of a leg; the voyage still ends and counts.
  Destroy(&bar->gameObject());
  Destroy(&WorldTransform::instance->gameObject());
  vm->SetBoost(2);
  ASSERT_GT(FramesUntil([&] { return vm->voyageSegments[0]->voyageIndex == 1; }), 0);
  ship->VoyageAreaEnteredEvent.Raise();
  engine.Step(kDt);
  ship->VoyageAreaLeftEvent.Raise();
  ASSERT_GT(FramesUntil([&] { return !vm->IsVoyaging(); }), 0);
  EXPECT_EQ(vm->GetDay(), 2);

  // A segment removed while its leg runs ends the voyage instead of waiting for its area.
  ship->HarborEnteredEvent.Raise();
  ship->HarborLeftEvent.Raise();
  ASSERT_EQ(started.back(), "S1");
  engine.Run(4, kDt);
  Destroy(&vm->voyageSegments[1]->gameObject());
  ASSERT_GT(FramesUntil([&] { return !vm->IsVoyaging(); }), 0);
  EXPECT_EQ(vm->GetDay(), 3);
  // The next departure sails what is left.
  ship->HarborLeftEvent.Raise();
  EXPECT_EQ(started.back(), "S0");
  EXPECT_EQ(vm->voyageSegments.size(), 1u);

  // Listeners gone with their objects: a destroyed ship manager leaves the segments be.
  Destroy(&ship->gameObject());
  engine.Step(kDt);
  Destroy(voyageRoot);
  engine.Step(kDt);
}

// --- the voyage bar ---

TEST_F(VoyageTest, VoyageBarShowsDayFillAndBoost) {
  store.SetInt(VoyageManager::cumulativeVoyagesKey, 4);
  BuildVoyages({{"S0", 2, {{1, 0}, {1, 0}}}});
  BuildBar();
  ui::RectTransform& cradle = *bar->cradle;
  const float drop = bar->showPos.y - bar->hidePos.y;
  EXPECT_NEAR(drop, 0.2f * cradle.canvas()->size().y, 1e-3f);
  EXPECT_EQ(cradle.anchoredPosition, bar->hidePos);
  EXPECT_EQ(bar->cradleGroup->alpha, 0.0f);

  ship->HarborLeftEvent.Raise();
  EXPECT_EQ(bar->dayText->text, "Day 5");
  EXPECT_EQ(bar->voyageCount, 3);
  engine.Run(64, kDt);  // the panel is in, the group faded up
  EXPECT_NEAR(cradle.anchoredPosition.y, bar->showPos.y, 1e-3f);
  EXPECT_NEAR(bar->cradleGroup->alpha, 1.0f, 1e-3f);

  // The first 1-second leg is over and the voyage waits at its first area.
  EXPECT_EQ(bar->currentVoyageIndex, 1);
  EXPECT_NEAR(bar->fillImage->fillAmount, 1.0f / 3, 1e-2f);
  bar->UpdateFill(0.5f);
  EXPECT_NEAR(bar->fillImage->fillAmount, 1.5f / 3, 1e-5f);
  bar->MoveNextFill();
  bar->UpdateFill(0.25f);
  EXPECT_NEAR(bar->fillImage->fillAmount, 2.25f / 3, 1e-5f);

  // Boosted: the fill turns toward green and a wind line is spawned every 0.25 s just under the label.
  auto windlines = [&] {
    int n = 0;
    for (Transform* child : cradle.transform().children())
      if (child->gameObject().name == "Windline" && child->gameObject().activeSelf()) ++n;
    return n;
  };
  vm->SetBoost(2);
  EXPECT_TRUE(bar->canSpawnWindlines);
  engine.Run(56, kDt);
  EXPECT_GT(bar->fillImage->color.g, 0.9f);
  EXPECT_LT(bar->fillImage->color.r, 0.1f);
  EXPECT_EQ(windlines(), 4);  // one per 0.25 s, each running for 1 s
  EXPECT_NEAR(bar->multiplierImage->color.a, 1.0f, 1e-3f);
  const int labelIndex = bar->dayText->transform().GetSiblingIndex();
  EXPECT_EQ(cradle.transform().GetChild(labelIndex - 1)->gameObject().name, "Windline");
  vm->SetBoost(1);
  EXPECT_FALSE(bar->canSpawnWindlines);
  engine.Run(96, kDt);
  EXPECT_EQ(windlines(), 0);
  EXPECT_GT(bar->fillImage->color.r, 0.9f);
  EXPECT_NEAR(bar->multiplierImage->color.a, 0.0f, 1e-3f);
}

TEST_F(VoyageTest, VoyageBarPrefabWiresItsPanel) {
  ComponentRegistry components;
  RegisterEngineComponents(components);
  game::RegisterGameComponents(components);
  AssetRegistry assets;
  RegisterEngineAssets(assets);
  LoadContext ctx(BROADSIDE_CONTENT_DIR, components, &assets);
  LogCapture cap;
  GameObject* prefab = LoadPrefab("prefabs/voyage_bar.json", ctx);
  ASSERT_NE(prefab, nullptr) << (cap.Lines().empty() ? "" : cap.Lines().back());
  BuildVoyages({{"S0", 1, {{1, 0}}}});
  GameObject* canvas = GameObject::Create("HUD");
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>();
  GameObject* copy = Instantiate(*prefab, &canvas->transform());
  VoyageBarManager* loaded = copy->GetComponent<VoyageBarManager>();
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->cradle && loaded->fillImage && loaded->dayText && loaded->windlinePrefab &&
              loaded->startPos && loaded->endPos && loaded->multiplierImage && loaded->cradleGroup);
  EXPECT_LT(loaded->hidePos.y, loaded->showPos.y);
  EXPECT_FALSE(loaded->windlinePrefab->gameObject().activeSelf());
  engine.Step(kDt);
  ship->HarborLeftEvent.Raise();
  vm->SetBoost(2);
  engine.Run(56, kDt);
  EXPECT_EQ(loaded->dayText->text, "Day 1");
  int lines = 0;
  for (Transform* child : loaded->cradle->transform().children())
    if (child->gameObject().activeSelf() && child->gameObject().name == "Windline") ++lines;
  EXPECT_EQ(lines, 4);
  engine.Run(8, kDt);
  EXPECT_NEAR(loaded->cradle->anchoredPosition.y, loaded->showPos.y, 1e-3f);
}

// --- plunder islands ---

TEST_F(VoyageTest, VoyagePlunderLaysOutItsHolderAndSinksItWhenLeft) {
  engine.time().fixedDeltaTime = static_cast<float>(kDt);
  auto* body = ship->gameObject().AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* shipTrigger = ship->gameObject().AddComponent<BoxCollider>();
  shipTrigger->isTrigger = true;
  GameObject* stranger = GameObject::Create("Stranger");
  stranger->AddComponent<Rigidbody>()->isKinematic = true;
  auto* strangerCollider = stranger->AddComponent<BoxCollider>();

  GameObject* spot = GameObject::Create("Spot", anchor);
  spot->SetActive(false);
  spot->transform().SetLocalPosition({0, 0, 50});
  GameObject* holder = GameObject::Create("Holder", &spot->transform());
  holder->transform().SetLocalPosition({5, 5, 5});
  auto island = [&](const char* name, float x, int layer) {
    GameObject* g = GameObject::Create(name, &holder->transform());
    g->transform().SetLocalPosition({x, 0, 0});
    g->layer = layer;
    g->AddComponent<MeshCollider>();
  };
  island("WestIsle", -6, game::PlunderVoyage::kIslandLayer);
  island("EastRock", 6, 0);  // not an island layer: does not count
  GameObject* swim = GameObject::Create("Swim", &spot->transform());
  auto* plunder = spot->AddComponent<game::PlunderVoyage>();
  plunder->collectibleHolder = holder;
  plunder->swimSurfaces = {swim};
  spot->SetActive(true);
  engine.Step(kDt);
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_FALSE(swim->activeSelf());

  std::vector<Transform*> startedAt;
  plunder->PlunderStartedEvent.Add([&](Transform& t) { startedAt.push_back(&t); });
  plunder->OnTriggerEnter(*strangerCollider);
  EXPECT_FALSE(plunder->clonedHolder);
  plunder->OnTriggerEnter(*shipTrigger);
  ASSERT_TRUE(plunder->clonedHolder);
  GameObject* live = plunder->clonedHolder.Get();
  EXPECT_TRUE(live->activeSelf());
  EXPECT_EQ(live->transform().parent(), &spot->transform());
  EXPECT_NEAR(glm::length(live->transform().localPosition()), 0.0f, 1e-5f);
  EXPECT_TRUE(plunder->hasIslandOnLeft);
  EXPECT_FALSE(plunder->hasIslandOnRight);
  EXPECT_FALSE(holder->activeSelf());  // the template stays as it was

  ship->PlunderEnteredEvent.Raise();
  EXPECT_TRUE(swim->activeSelf());
  ASSERT_EQ(startedAt, std::vector<Transform*>{&live->transform()});
  ship->PlunderEnteredEvent.Raise();  // heard once per visit
  EXPECT_EQ(startedAt.size(), 1u);

  Ref<GameObject> sinking = live;
  const float y0 = live->transform().position().y;
  ship->PlunderLeftEvent.Raise();
  EXPECT_FALSE(swim->activeSelf());
  EXPECT_FALSE(plunder->clonedHolder);
  engine.Run(2 * 64, kDt);
  ASSERT_TRUE(sinking);
  EXPECT_NEAR(sinking->transform().position().y, y0 - 10, 1e-3f);
  engine.Run(64, kDt);
  EXPECT_FALSE(sinking);

  // A spot destroyed after the ship touched it is not called when the ship stops or leaves.
  plunder->OnTriggerEnter(*shipTrigger);
  Destroy(spot);
  engine.Step(kDt);
  ship->PlunderEnteredEvent.Raise();
  ship->PlunderLeftEvent.Raise();
  EXPECT_EQ(startedAt.size(), 1u);
  EXPECT_EQ(ship->PlunderEnteredEvent.Count(), 0u);
}

}  // namespace

// A day count stored at the most an int holds (or past it) is held one below, so that the day, one
// more, fits; a day sailed there counts no further and the report never carries a wrapped day.
TEST_F(VoyageTest, TheLastDayAnIntHoldsIsSailedWithoutWrapping) {
  constexpr int kMax = std::numeric_limits<int>::max();
  for (int stored : {kMax - 1, kMax}) {
    SCOPED_TRACE(stored);
    store.SetInt(VoyageManager::cumulativeVoyagesKey, stored);
    LogCapture cap;
    BuildVoyages({{"S0", 1, {{1, 0}}}});
    EXPECT_EQ(vm->GetDay(), kMax);
    EXPECT_EQ(cap.Count(VoyageManager::cumulativeVoyagesKey), stored == kMax ? 1 : 0);
    SailDay();
    EXPECT_EQ(vm->GetDay(), kMax);
    EXPECT_EQ(store.GetInt(VoyageManager::cumulativeVoyagesKey, -1), kMax - 1);
    EXPECT_EQ(cap.Count("LevelPassed: " + std::to_string(kMax)), 1);
    EXPECT_EQ(cap.Count("LevelPassed: -"), 0);
    Destroy(voyageRoot);
    engine.Step(kDt);
  }
}
