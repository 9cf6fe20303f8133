// The resource counters of the heads-up display, built from their prefab on a screen canvas: the
// capacity and its pop-up, flying and plain gains, spending, the throttled store writes and a
// relaunch that finds the counts again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/GameSetup.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/economy/ResourceVisual.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;
using Type = ResourceController::ResourceType;

namespace {

// Plays gains, spends and payments against the two counters and steps the engine by exact spans,
// so that a test can check both what has happened by a given frame and what has not happened yet.
// ResourceTest sets up the camera, canvas and component registry; a test may prime the store, then
// calls LaunchHud and reaches the counters through Counter, which goes by way of
// ResourceManager::instance. ResourceSpendTest adds a captain whose spender takes from those same
// counters and hands back coins. The timing rests on 64 frames to the second, so the spans are
// multiples of 1/64 s.
constexpr int kWidth = 1080, kHeight = 1920;
constexpr const char* kDoubloonKey = "n_Doubloon_count";
constexpr const char* kGoodsKey = "n_TradeGoods_count";

class ResourceTest : public gametest::GameFixture {
 protected:
  // The old screen size is read in the initialiser list, before the body replaces it. The size is
  // static state, so the destructor has to put it back or later tests would inherit 1080 x 1920.
  ResourceTest() : width_(Camera::pixelWidth()), height_(Camera::pixelHeight()) {
    Camera::SetScreenSize(kWidth, kHeight);
    ui::EventSystem::Current().SetScreenSize({kWidth, kHeight});
    // Both sets of components have to be in registry_ before LaunchHud loads a prefab through
    // ctx_.
    RegisterEngineComponents(registry_);
    RegisterGameComponents(registry_);
    ctx_ = std::make_unique<LoadContext>(BROADSIDE_CONTENT_DIR, registry_);

    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetPosition({0, 0, -10});
    camObject->AddComponent<Camera>();
    canvas_ = &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform();
  }
  ~ResourceTest() override { Camera::SetScreenSize(width_, height_); }

  // The prefab copied onto the canvas, as the stage does when it loads.
  ResourceManager* LaunchHud() {
    // The counts are read while the HUD comes up, so a stored count must be in the store before
    // this call. A prefab that fails to load gives null, which the ASSERT_TRUE around the call
    // turns into an early end of the test.
    GameObject* prefab = LoadPrefab("prefabs/hud_counters.json", *ctx_);
    if (!prefab) return nullptr;
    hud_ = Instantiate(*prefab, canvas_);
    // Switched on explicitly, so the counters run whatever active state the copy came with.
    hud_->SetActive(true);
    return hud_->GetComponent<ResourceManager>();
  }
  // The frame after Destroy lets the removal finish, so that the next LaunchHud does not meet the
  // old manager in ResourceManager::instance. hud_ must not be used again until LaunchHud has
  // assigned it anew.
  void CloseHud() {
    Destroy(hud_);
    engine.Step(kDt);
  }
  // Null when no manager is up and also when the counter of that type is gone, which the test that
  // destroys a counter in mid-flight relies on.
  ResourceController* Counter(Type type) {
    return ResourceManager::instance ? ResourceManager::instance->GetController(type) : nullptr;
  }
  // Counts direct children by exact name, switched off or not. The inactive pop-up template is
  // included, so 1 MaxPopup means none is showing and 2 means one is. For Icon the 1 is the
  // counter's own icon.
  int ChildCount(const ResourceController& c, const char* name) const {
    int n = 0;
    const Transform& parent = c.transform();
    for (int i = 0; i < parent.childCount(); ++i)
      if (parent.GetChild(i)->gameObject().name == name) ++n;
    return n;
  }

  GameObject* hud_ = nullptr;
  Transform* canvas_ = nullptr;

 private:
  int width_, height_;
  ComponentRegistry registry_;
  // Declared after registry_, which it is built with, so it is destroyed first.
  std::unique_ptr<LoadContext> ctx_;
};

TEST_F(ResourceTest, TheManagerFindsOneCounterPerTypeWithItsKey) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  ResourceController* goods = Counter(Type::TradeGoods);
  ASSERT_TRUE(doubloons && goods);
  EXPECT_NE(doubloons, goods);
  EXPECT_EQ(doubloons->saveName, kDoubloonKey);
  EXPECT_EQ(goods->saveName, kGoodsKey);
  EXPECT_FALSE(doubloons->hasMax);
  EXPECT_TRUE(goods->hasMax);
  EXPECT_TRUE(doubloons->resourceIcon && doubloons->resourceCountText);
  EXPECT_TRUE(goods->maxImage && goods->resourceIcon && goods->resourceCountText);
  EXPECT_FALSE(goods->maxImage->gameObject().activeSelf()) << "the pop-up is only a template";
  EXPECT_EQ(doubloons->resourceCountText->text, "0");
}

// The limit itself is allowed: with a capacity of 100, 90 + 10 = 100 passes and 90 + 11 = 101 is
// refused. A refused gain is dropped whole, not cut down to the 10 that would fit. A gain of 0 on
// a full counter passes too.
TEST_F(ResourceTest, TheCapacityAcceptsAGainUpToItAndRefusesOnePastItWithAPopupThatGoesAfterItsFade) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* goods = Counter(Type::TradeGoods);
  goods->maximumCapacity = 100;
  struct Case {
    int start, gain;
    bool refused;
    int end;
  } cases[] = {{90, 10, false, 100}, {90, 11, true, 90}, {0, 101, true, 0}, {100, 0, false, 100}};
  for (const Case& c : cases) {
    goods->SetResource(c.start);
    EXPECT_EQ(goods->MaxCheck(c.gain), c.refused) << c.start << "+" << c.gain;
    // Counted between MaxCheck and AddResource, because the question alone already raises the
    // pop-up and the refused gain after it must not blur the number.
    EXPECT_EQ(ChildCount(*goods, "MaxPopup"), c.refused ? 2 : 1) << "template plus one pop-up when refused";
    goods->AddResource(c.gain);
    EXPECT_EQ(goods->GetResource(), c.end) << c.start << "+" << c.gain;
    // The pop-up lasts a second; two extra frames keep the check off the exact boundary and leave
    // the next case a counter with just its template.
    engine.RunFor(1.0 + kDt * 2, kDt);
    EXPECT_EQ(ChildCount(*goods, "MaxPopup"), 1) << "faded pop-ups are gone";
  }
  ResourceController* doubloons = Counter(Type::Doubloon);
  doubloons->AddResource(100000);
  EXPECT_EQ(doubloons->GetResource(), 100000) << "a counter without a capacity takes any gain";
}

TEST_F(ResourceTest, ThePopupRisesAndFadesOverASecondAndThenGoes) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* goods = Counter(Type::TradeGoods);
  // The test sets no capacity, so the prefab's own applies, and 100 + 1 has to exceed it for the
  // pop-up to appear.
  goods->SetResource(100);
  ASSERT_TRUE(goods->MaxCheck(1));
  // A Ref reads as null once its object is destroyed, so the later ASSERT_TRUE(popup) tells a
  // pop-up that was put away from one that was destroyed.
  Ref<ui::Graphic> popup;
  for (int i = 0; i < goods->transform().childCount(); ++i) {
    GameObject& g = goods->transform().GetChild(i)->gameObject();
    // The template has the same name; being switched off is what tells it from the copy on show.
    if (g.name == "MaxPopup" && g.activeSelf()) popup = g.GetComponent<ui::Graphic>();
  }
  ASSERT_TRUE(popup);
  const float startY = popup->rectTransform()->anchoredPosition.y;
  engine.RunFor(0.5, kDt);
  ASSERT_TRUE(popup);
  const float rise = popup->rectTransform()->anchoredPosition.y - startY;
  // Halfway through the second. The wide bounds leave room to tune the curve, but a pop-up that
  // has not moved, or has not begun to fade, fails.
  EXPECT_GT(rise, 20.0f);
  EXPECT_LT(rise, 200.0f);
  EXPECT_GT(popup->color.a, 0.05f);
  EXPECT_LT(popup->color.a, 0.95f);
  engine.RunFor(0.5 + kDt, kDt);
  // Gone once faded out: switched off and back in the counter's pool, which keeps the copy.
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->gameObject().activeInHierarchy());
  EXPECT_NE(popup->transform().parent(), &goods->transform());
  EXPECT_TRUE(popup->GetComponent<game::StandardPoolable>()->insidePool);
  int shown = 0;
  for (int i = 0; i < goods->transform().childCount(); ++i) {
    const GameObject& g = goods->transform().GetChild(i)->gameObject();
    shown += g.name == "MaxPopup" && g.activeSelf();
  }
  EXPECT_EQ(shown, 0);
}

// The copy leaves at once but the count moves on arrival: after 0.6875 s (44 frames) it is still
// 0, and two frames later, at 0.71875 s, it is 25.
TEST_F(ResourceTest, AFlyingGainCountsWhenItsIconArrivesAndTheCopyGoesBackToTheCountersPool) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  std::vector<std::pair<int, int>> changes;
  // Records pairs of old and new count, so a landing that raised the event twice or in steps would
  // show up as extra entries.
  doubloons->ResourceChangedEvent.Add([&](int from, int to) { changes.emplace_back(from, to); });
  doubloons->AddResource(25, Vec3(2, 1, 0));
  EXPECT_EQ(ChildCount(*doubloons, "Icon"), 2) << "the flying copy beside the icon";
  engine.RunFor(0.6875, kDt);
  EXPECT_EQ(doubloons->GetResource(), 0) << "still in flight";
  engine.RunFor(0.03125, kDt);
  EXPECT_EQ(doubloons->GetResource(), 25);
  EXPECT_EQ(doubloons->resourceCountText->text, "25");
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 25}}));
  auto earned = NamedEvents("publisher", "event", "Doubloon_earned");
  ASSERT_EQ(earned.size(), 1u);
  EXPECT_EQ(earned[0].params["level"], 25);
  engine.RunFor(1.5, kDt);
  EXPECT_EQ(ChildCount(*doubloons, "Icon"), 1) << "the copy goes two seconds after the call";

  // The counter made its copies when it woke: a burst of gains flies them without making objects.
  const size_t objects = engine.ObjectCount();
  // The object total was taken with the first copy back in the pool and must not move while five
  // are out. That gives 1 + 5 = 6 icons under the counter, and 25 + 5 x 5 = 50 doubloons once they
  // have landed.
  for (int i = 0; i < 5; ++i) doubloons->AddResource(5, Vec3(2, 1, 0));
  EXPECT_EQ(ChildCount(*doubloons, "Icon"), 6);
  EXPECT_EQ(engine.ObjectCount(), objects);
  engine.RunFor(2.0 + kDt, kDt);
  EXPECT_EQ(doubloons->GetResource(), 50);
  EXPECT_EQ(ChildCount(*doubloons, "Icon"), 1);
}

// The capacity is checked when a gain starts, against the landed count and without adding what is
// still in the air. Each of the three sees 90 + 10 = 100 and passes. Landing does not check the
// capacity again, so the count ends at 120, above the limit of 100.
TEST_F(ResourceTest, GainsStartedTogetherAreCheckedAgainstTheCountAtTheirStart) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* goods = Counter(Type::TradeGoods);
  goods->maximumCapacity = 100;
  goods->SetResource(90);
  for (int i = 0; i < 3; ++i) goods->AddResource(10, Vec3(0, 0, 0));
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(goods->GetResource(), 120);
  EXPECT_EQ(ChildCount(*goods, "MaxPopup"), 1) << "none was refused";
}

// A count can reach the most an int holds and no further: a gain past it is refused as one past the
// capacity is, at its start or, for one started while it still fitted, when it lands.
TEST_F(ResourceTest, AGainPastWhatAnIntHoldsIsRefusedAndTheCountStaysAtTheTop) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // Primed before the launch, so the counter comes up ten short of the top without an earned event
  // that would upset the total at the end.
  store.SetInt(kDoubloonKey, kMax - 10);
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  EXPECT_EQ(doubloons->GetResource(), kMax - 10);

  doubloons->AddResource(10);
  EXPECT_EQ(doubloons->GetResource(), kMax) << "a gain up to the top is taken";
  doubloons->AddResource(1);
  EXPECT_EQ(doubloons->GetResource(), kMax);
  // A gain of 0 fits even at the very top, while 1 would need kMax + 1, which an int cannot hold.
  EXPECT_FALSE(doubloons->MaxCheck(0));
  EXPECT_TRUE(doubloons->MaxCheck(1));

  // Makes room for exactly one of the two flights. From kMax - 5 both gains of 5 fit when they
  // start; the first landing fills the counter and the second then finds no room.
  ASSERT_TRUE(doubloons->SpendResource(5));
  // Opened after the plain refusal above, so the one line it counts comes from the flights.
  LogCapture log;
  doubloons->AddResource(5, Vec3(0, 0, 0));
  doubloons->AddResource(5, Vec3(0, 0, 0));  // both fit at their start; only one can land
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(doubloons->GetResource(), kMax);
  EXPECT_EQ(doubloons->resourceCountText->text, std::to_string(kMax));
  EXPECT_EQ(log.Count(kDoubloonKey), 1) << "the gain refused on landing";
  EXPECT_EQ(store.GetInt(kDoubloonKey), kMax);
  for (const auto& e : NamedEvents("publisher", "event", "Doubloon_earned"))
    EXPECT_GT(e.params["level"].get<int>(), 0);
  // These are the 10 taken at once and the first 5 to land. Neither the refused 1 nor the second 5
  // is reported.
  EXPECT_EQ(NamedEvents("publisher", "event", "Doubloon_earned").size(), 2u) << "the two gains taken";
}

TEST_F(ResourceTest, AFlyingGainWhoseCounterIsDestroyedOnTheWayCallsNothing) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  doubloons->AddResource(7, Vec3(0, 0, 0));
  // Destroys the component and not its game object while the flight is under way; the second that
  // follows runs past the moment it would have landed.
  Destroy(doubloons);
  engine.RunFor(1.0, kDt);
  EXPECT_FALSE(Counter(Type::Doubloon));
  EXPECT_TRUE(NamedEvents("publisher", "event", "Doubloon_earned").empty());
}

// A refusal leaves the count untouched: asking for 31 of 30 takes nothing, unlike RequestResource,
// which settles for what is there.
TEST_F(ResourceTest, SpendingRefusesMoreThanTheCountAndIsNeverReportedAsEarned) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  doubloons->AddResource(30);
  EXPECT_FALSE(doubloons->SpendResource(31));
  EXPECT_EQ(doubloons->GetResource(), 30);
  EXPECT_FALSE(doubloons->SpendResource(-5)) << "a negative spend is no back door for gains";
  EXPECT_EQ(doubloons->GetResource(), 30);
  EXPECT_TRUE(doubloons->SpendResource(30));
  EXPECT_EQ(doubloons->GetResource(), 0);
  EXPECT_EQ(doubloons->resourceCountText->text, "0");
  EXPECT_EQ(NamedEvents("publisher", "event", "Doubloon_earned").size(), 1u) << "only the gain";
}

TEST_F(ResourceTest, ABurstOfChangesIsWrittenTwiceFirstAtOnceThenAQuarterSecondLater) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  // The launch's own write has to be over and its quarter second used up, or SetResource(1) would
  // have to wait for a slot instead of going out at the next frame.
  engine.RunFor(1.0, kDt);  // the first launch's write of the scene values is long done
  EXPECT_EQ(store.GetInt(kDoubloonKey, -1), 0);
  const int saves = store.SaveCount();

  doubloons->SetResource(1);
  engine.Step(kDt);
  EXPECT_EQ(store.SaveCount(), saves + 1);
  EXPECT_EQ(store.GetInt(kDoubloonKey), 1) << "the first change goes out at the next frame";
  for (int v = 2; v <= 6; ++v) {
    doubloons->SetResource(v);
    engine.Step(kDt);
    EXPECT_EQ(store.GetInt(kDoubloonKey), 1) << v;
  }
  // 5 frames since the write; the next one falls 16 frames (0.25 s) after it.
  engine.Run(10, kDt);
  // This is 5 + 10 = 15 frames after the first write, one short of the slot; the single step below
  // is the sixteenth.
  EXPECT_EQ(store.GetInt(kDoubloonKey), 1);
  EXPECT_EQ(store.SaveCount(), saves + 1);
  engine.Step(kDt);
  EXPECT_EQ(store.GetInt(kDoubloonKey), 6) << "the last count, a quarter second after the first write";
  EXPECT_EQ(store.SaveCount(), saves + 2);
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(store.SaveCount(), saves + 2) << "nothing more to write";
}

// Each round has a fresh HUD but the same store, so from the second round on the counter starts at
// the 8 saved before, and SetResource(3) brings it back to a known value.
TEST_F(ResourceTest, APendingChangeIsWrittenWhenTheAppPausesOrQuitsOrTheCounterIsHidden) {
  enum class Leave { Pause, Quit, Hide };
  for (Leave leave : {Leave::Pause, Leave::Quit, Leave::Hide}) {
    const int mode = static_cast<int>(leave);
    ASSERT_TRUE(LaunchHud());
    ResourceController* goods = Counter(Type::TradeGoods);
    goods->SetResource(3);
    engine.Step(kDt);
    goods->SetResource(8);  // within the quarter second: waits for its slot
    engine.Step(kDt);
    // Proves that the 8 is still pending; without this the check after the switch could pass
    // through an ordinary write.
    ASSERT_EQ(store.GetInt(kGoodsKey), 3);
    const int checkpoints = store.CheckpointCount();
    switch (leave) {
      case Leave::Pause:
        engine.Pause(true);
        break;
      case Leave::Quit:
        engine.Quit();
        break;
      case Leave::Hide:
        goods->gameObject().SetActive(false);
        break;
    }
    EXPECT_EQ(store.GetInt(kGoodsKey), 8) << mode;
    // Pausing and quitting also checkpoint the store, and the order matters: the pending count has
    // to be written first, since a write after the checkpoint would leave the store dirty. Hiding
    // is checked for the write alone.
    if (leave != Leave::Hide) {
      EXPECT_EQ(store.CheckpointCount(), checkpoints + 1) << mode;
      EXPECT_FALSE(store.Dirty()) << "the checkpoint took the write with it " << mode;
    }
    // Resumed first, so that the frame in CloseHud and the next round run unpaused.
    if (leave == Leave::Pause) engine.Pause(false);
    CloseHud();
  }
}

TEST_F(ResourceTest, ARelaunchRestoresTheCountsFromTheStore) {
  ASSERT_TRUE(LaunchHud());
  engine.Step(kDt);
  EXPECT_TRUE(store.HasKey(kDoubloonKey)) << "a first launch writes the scene values soon";
  EXPECT_TRUE(store.HasKey(kGoodsKey));
  Counter(Type::Doubloon)->AddResource(420);
  Counter(Type::TradeGoods)->AddResource(37);
  // One frame is too soon for the gains to be written, as the launch's write has just used the
  // slot. Taking the counters down in CloseHud has to bring 420 and 37 into the store.
  engine.Step(kDt);
  CloseHud();
  ASSERT_FALSE(ResourceManager::instance);

  ASSERT_TRUE(LaunchHud());
  EXPECT_EQ(Counter(Type::Doubloon)->GetResource(), 420);
  EXPECT_EQ(Counter(Type::TradeGoods)->GetResource(), 37);
  EXPECT_EQ(Counter(Type::Doubloon)->resourceCountText->text, "420");
  // Read before a single frame has run, so a write at the first frame after the relaunch would be
  // noticed.
  const int saves = store.SaveCount();
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(store.SaveCount(), saves) << "a restored count is not written again";
}

TEST_F(ResourceTest, AStoredCountWinsOverTheSceneValue) {
  store.SetInt(kGoodsKey, 55);
  ASSERT_TRUE(LaunchHud());
  EXPECT_EQ(Counter(Type::TradeGoods)->GetResource(), 55);
  EXPECT_EQ(Counter(Type::TradeGoods)->resourceCountText->text, "55");
  // Nothing was stored under this counter's key, so it falls back to its scene value, 0,
  // independently of the other.
  EXPECT_EQ(Counter(Type::Doubloon)->GetResource(), 0);
}

// The captain's spender with a doubloon coin template and no trade-goods one.
class ResourceSpendTest : public ResourceTest {
 protected:
  // Needs no HUD yet, since the spender turns to a counter when something is requested; the tests
  // call LaunchHud themselves. The template is switched off, so the spender has to switch on the
  // copy it hands out.
  ResourceSpendTest() {
    GameObject* coinTemplate = GameObject::Create("Coin");
    coinTemplate->SetActive(false);
    coinTemplate->AddComponent<ResourceVisual>();
    GameObject* captain = GameObject::Create("Captain");
    captain->transform().SetPosition({0, 0, 5});
    spawn_ = &GameObject::Create("CoinSpawn", &captain->transform())->transform();
    // Off the origin on all three axes, so a coin left at the origin or at the captain's own
    // position would fail the offset checks.
    spawn_->SetPosition({1, 2, 3});
    spender_ = captain->AddComponent<ResourceSpender>();
    spender_->visualSpawnPos = spawn_;
    spender_->resourcePrefabs.push_back({coinTemplate->GetComponent<ResourceVisual>(), Type::Doubloon});
  }
  ResourceSpender* spender_ = nullptr;
  Transform* spawn_ = nullptr;
};

// The coin carries the smaller of count and request: 20 asked for 50 gives 20 and leaves 0, while
// 80 asked for 50 gives 50 and leaves 30. An empty counter, or a request of zero or less, gives no
// coin and leaves the count alone.
TEST_F(ResourceSpendTest, ARequestSpendsWhatTheCounterHasUpToTheAmountAndACoinCarriesIt) {
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  struct Case {
    int count, request;
    int carried;  // 0: no coin
  } cases[] = {{20, 50, 20}, {80, 50, 50}, {0, 50, 0}, {10, 0, 0}, {10, -5, 0}};
  for (const Case& c : cases) {
    doubloons->SetResource(c.count);
    ResourceVisual* coin = spender_->RequestResource(Type::Doubloon, c.request);
    EXPECT_EQ(doubloons->GetResource(), c.count - c.carried) << c.count << " asked " << c.request;
    if (c.carried == 0) {
      EXPECT_EQ(coin, nullptr);
      continue;
    }
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->carriedAmount, c.carried);
    EXPECT_TRUE(coin->gameObject().activeInHierarchy());
    // Coins are scattered by up to half a unit in x and z but not in height, hence the exact
    // comparison for y.
    const Vec3 offset = coin->transform().position() - spawn_->position();
    EXPECT_LE(std::abs(offset.x), 0.5f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_LE(std::abs(offset.z), 0.5f);
    Destroy(&coin->gameObject());
  }
  Counter(Type::TradeGoods)->SetResource(30);
  // The missing template has to stop the request without touching the counter, or 10 goods would
  // be paid with no coin to carry them.
  EXPECT_EQ(spender_->RequestResource(Type::TradeGoods, 10), nullptr) << "no coin template for goods";
  EXPECT_EQ(Counter(Type::TradeGoods)->GetResource(), 30) << "and nothing spent";
  EXPECT_EQ(spender_->GetPrefab(Type::TradeGoods), nullptr);
  EXPECT_NE(spender_->GetPrefab(Type::Doubloon), nullptr);
}

// The flight takes about 0.4 s: nothing has landed after 0.1875 + 0.1875 = 0.375 s, and the
// landing is in by 0.40625 s.
TEST_F(ResourceSpendTest, ACoinFliesToTheMovingAreaReportsItsLandingOnceAndGoesASecondLater) {
  ASSERT_TRUE(LaunchHud());
  Counter(Type::Doubloon)->SetResource(40);
  Ref<ResourceVisual> coin = spender_->RequestResource(Type::Doubloon, 15);
  ASSERT_TRUE(coin);
  Transform* area = &GameObject::Create("Area")->transform();
  area->SetPosition({-4, 0, 8});
  std::vector<std::pair<ResourceVisual*, int>> landings;
  coin->ResourceLandedEvent.Add([&](ResourceVisual* v) { landings.emplace_back(v, v->carriedAmount); });
  coin->MoveToUpgradeArea(area);
  const Vec3 start = coin->startPos;
  engine.RunFor(0.1875, kDt);
  // Near the middle of the flight. A straight path is never higher than the higher of its two
  // ends, the start and the area at height 0, so half a unit above that takes an arc.
  EXPECT_GT(coin->transform().position().y, std::max(start.y, 0.0f) + 0.5f) << "an arc above the line";
  // Moved in mid-flight from x = -4 to -6; landing at -6 shows that the coin follows the transform
  // and not a position noted at the start.
  area->SetPosition({-6, 0, 8});
  engine.RunFor(0.1875, kDt);
  EXPECT_TRUE(landings.empty());
  engine.RunFor(0.03125, kDt);
  ASSERT_EQ(landings.size(), 1u);
  EXPECT_EQ(landings[0], std::make_pair(coin.Get(), 15));
  const Vec3 p = coin->transform().position();
  EXPECT_NEAR(p.x, -6, 1e-4f);
  EXPECT_NEAR(p.y, 0, 1e-4f);
  EXPECT_NEAR(p.z, 8, 1e-4f);
  EXPECT_FLOAT_EQ(coin->transform().localScale().x, 0.0f) << "shrunk away on arrival";
  // Sixty frames after the landing check the coin is still there; the next four complete the
  // second.
  engine.RunFor(0.9375, kDt);
  EXPECT_TRUE(coin);
  engine.RunFor(0.0625, kDt);
  EXPECT_FALSE(coin) << "destroyed a second after landing";
  EXPECT_EQ(landings.size(), 1u);
}

// When the stage pools its coins, a coin comes from the pool, goes back to it a second after landing
// instead of being destroyed, and flies the next payment as a new coin: no listener of its last
// flight hears the next landing, and paying makes no objects.
TEST_F(ResourceSpendTest, APooledCoinGoesBackToItsPoolAfterLandingAndFliesTheNextPaymentAsNew) {
  ASSERT_TRUE(LaunchHud());
  GameObject* pooledCoin = engine.CreateTemplate("PooledCoin");
  pooledCoin->AddComponent<ResourceVisual>();
  game::PoolRecipe recipe;
  recipe.poolablePrefab = pooledCoin->AddComponent<game::StandardPoolable>();
  recipe.startingPoolSize = 1;
  recipe.poolType = game::Pool::PoolType::Dynamic;
  GameObject* pools = GameObject::Create("Pools");
  // Kept asleep while the recipe is added, so that the manager wakes with its list already filled.
  pools->SetActive(false);
  pools->AddComponent<game::PoolingManager>()->poolRecipes.emplace_back(&recipe);
  pools->SetActive(true);
  // Swaps the template in the existing doubloon entry, so the same request now draws on the pool.
  spender_->resourcePrefabs[0].visualPrefab = pooledCoin->GetComponent<ResourceVisual>();
  Transform* area = &GameObject::Create("Area")->transform();
  area->SetPosition({-4, 0, 8});
  Counter(Type::Doubloon)->SetResource(40);
  engine.Step(kDt);
  const size_t objects = engine.ObjectCount();

  std::vector<int> firstHeard, secondHeard;
  Ref<ResourceVisual> coin = spender_->RequestResource(Type::Doubloon, 15);
  ASSERT_TRUE(coin);
  auto* pooled = coin->GetComponent<game::StandardPoolable>();
  EXPECT_EQ(pooled->pool, game::PoolingManager::instance->GetPool(recipe));
  coin->ResourceLandedEvent.Add([&](ResourceVisual* v) { firstHeard.push_back(v->carriedAmount); });
  coin->MoveToUpgradeArea(area);
  // Half a second covers the flight of about 0.4 s, and the full second further down covers the
  // wait after landing.
  engine.RunFor(0.5, kDt);
  EXPECT_EQ(firstHeard, std::vector<int>{15});
  engine.RunFor(1.0, kDt);
  ASSERT_TRUE(coin) << "kept by its pool";
  EXPECT_TRUE(pooled->insidePool);
  EXPECT_FALSE(coin->gameObject().activeSelf());

  // The pool started with a single coin, so the same object must come back, standing at the spawn
  // point again and carrying the new amount.
  ASSERT_EQ(spender_->RequestResource(Type::Doubloon, 7), coin.Get());
  EXPECT_TRUE(coin->gameObject().activeInHierarchy());
  const Vec3 offset = coin->transform().position() - spawn_->position();
  EXPECT_LE(std::abs(offset.x), 0.5f);
  EXPECT_EQ(offset.y, 0.0f);
  EXPECT_LE(std::abs(offset.z), 0.5f);
  coin->ResourceLandedEvent.Add([&](ResourceVisual* v) { secondHeard.push_back(v->carriedAmount); });
  coin->MoveToUpgradeArea(area);
  engine.RunFor(0.5, kDt);
  EXPECT_EQ(secondHeard, std::vector<int>{7});
  EXPECT_EQ(firstHeard, std::vector<int>{15}) << "the last flight's listener is gone";
  EXPECT_EQ(Counter(Type::Doubloon)->GetResource(), 40 - 15 - 7);
  EXPECT_EQ(engine.ObjectCount(), objects);
}

// Spending checks the count first; a caller that moves a counter below zero without asking is a
// bug, and development builds stop at it.
TEST_F(ResourceTest, ACounterMovedBelowZeroStopsADevelopmentBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled away in optimised builds";
#else
  // The threadsafe style runs the test from its beginning in a new process, so the child repeats
  // the launch and SetResource(3) before it reaches the fatal line.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(LaunchHud());
  ResourceController* doubloons = Counter(Type::Doubloon);
  doubloons->SetResource(3);
  EXPECT_FALSE(doubloons->SpendResource(4)) << "the checked way refuses and lives";
  // ModifyResource applies a signed change without refusing, so 3 - 3 = 0 is the last step allowed
  // and a further -1 trips the assertion.
  doubloons->ModifyResource(-3);
  EXPECT_EQ(doubloons->GetResource(), 0) << "down to zero is allowed";
  EXPECT_DEATH(doubloons->ModifyResource(-1), "spent below zero");
#endif
}

}  // namespace
