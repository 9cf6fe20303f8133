// Collectibles: coins and goods the captain walks into (paid once, held back while switched off,
// consumed even when the counter is full, pulled toward him), trade goods paying his income of the
// moment, the lookout's floating map parts (where they appear, one spawn loop at a time, rising and
// sinking) and the taps that collect them, and the captain's handler turning both on in the nest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/economy/BaseCollectable.h"
#include "game/economy/CollectSeaGoods.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/TradeGoodsController.h"
#include "game/input/InputManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/ShipController.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using namespace game;
using Type = ResourceController::ResourceType;
using GoodType = TradeGoodsController::TradeGoodType;

namespace {

// The frame length as a float, for the closed-form pull in the vacuum test. 1/64 is exact in
// binary, so the factor 1 - 6 * kDtf is exactly 0.90625.
constexpr float kDtf = 1.0f / 64.0f;
// A portrait screen. TapAt divides by this width as well, so the fixture's camera and the tap
// coordinates have to use the same constant.
constexpr int kWidth = 1080, kHeight = 1920;

// A captain with fixed answers: no spawn point and never in battle, so the contacts a test stages
// are what decides whether something is collected.
class TestCaptain : public PlayerController {
  ENGINE_COMPONENT(TestCaptain)

 public:
  Transform* PlayerSpawnPoint() const override { return nullptr; }
  bool IsShipBattling() const override { return false; }
};

// Counts the captain's contacts with the object it sits on.
class ContactCounter : public Component {
  ENGINE_COMPONENT(ContactCounter)

 public:
  int captainContacts = 0;
  int allContacts = 0;
  // Enter calls arrive per collider, not per object: a captain with two colliders raises
  // captainContacts by two, while a crate raises allContacts alone. Tests use the counts to prove
  // a touch took place when they expect it to have no effect.
  void OnTriggerEnter(Collider& other) override {
    ++allContacts;
    if (PlayerController::IsPlayer(other)) ++captainContacts;
  }
};

class CollectibleTest : public gametest::ShipSceneFixture {
 protected:
  // The old screen size is taken in the initialiser list, before the body overwrites it. The fixed
  // seed makes random picks repeat from run to run, and the captain starts 20 units behind the
  // origin, where most collectibles are put, so a test decides when he touches them.
  CollectibleTest() : width_(Camera::pixelWidth()), height_(Camera::pixelHeight()) {
    Camera::SetScreenSize(kWidth, kHeight);
    Random::InitState(7);
    BuildCounters();
    BuildCaptain({0, 0, -20});
    input = GameObject::Create("Input")->AddComponent<InputManager>();
  }
  // The screen size is static and outlives the fixture, so it is put back for whatever test runs
  // next in this process.
  ~CollectibleTest() override { Camera::SetScreenSize(width_, height_); }

  // The parent stays inactive while both counters get their resource type and the manager is
  // added, so they wake together with the types already set. Waking them earlier would leave a
  // counter starting up with the wrong type.
  void BuildCounters() {
    GameObject* hud = GameObject::Create("Counters");
    hud->SetActive(false);
    doubloons = GameObject::Create("Doubloons", &hud->transform())->AddComponent<ResourceController>();
    doubloons->resourceType = Type::Doubloon;
    goods = GameObject::Create("Goods", &hud->transform())->AddComponent<ResourceController>();
    goods->resourceType = Type::TradeGoods;
    hud->AddComponent<ResourceManager>();
    hud->SetActive(true);
  }

  void BuildCaptain(const Vec3& at) {
    GameObject* go = GameObject::Create("Captain");
    go->transform().SetPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, he stays exactly where a test puts him; Walk moves him by
    // setting his position.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<CapsuleCollider>()->height = 1.8f;
    captain = go->AddComponent<TestCaptain>();
  }

  // The captain's income, read straight from its fields: switched off, so no level is applied.
  CaptainUpgradeController* BuildUpgrades(int fish, int meal, int barrel) {
    auto* c = GameObject::Create("CaptainUpgrades")->AddComponent<CaptainUpgradeController>();
    c->SetEnabled(false);
    c->fishAmount = fish;
    c->mealAmount = meal;
    c->barrelAmount = barrel;
    return c;
  }

  // A collectible of kind T at `at` with a trigger sphere, a contact counter and a model cradle of
  // `models` children.
  template <class T>
  T* Collectible(const Vec3& at, int amount, int models = 1) {
    GameObject* go = GameObject::Create("Collectible");
    // Held inactive until the amount and the cradle are set, because the component uses them on
    // waking: the trade goods test expects a single model to be showing as soon as this function
    // returns.
    go->SetActive(false);
    go->transform().SetPosition(at);
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
    go->AddComponent<ContactCounter>();
    Transform* cradle = &GameObject::Create("Mesh", &go->transform())->transform();
    for (int i = 0; i < models; ++i) GameObject::Create("Model" + std::to_string(i), cradle);
    T* c = go->AddComponent<T>();
    c->amount = amount;
    c->meshCradle = cradle;
    go->SetActive(true);
    return c;
  }

  static int Contacts(const BaseCollectable& c) { return c.GetComponent<ContactCounter>()->captainContacts; }
  static int ActiveChildren(const Transform& t) {
    // Counts activeSelf rather than activeInHierarchy, so the result says which models were
    // switched on, whatever the state of the parents.
    int n = 0;
    for (int i = 0; i < t.childCount(); ++i) n += t.GetChild(i)->gameObject().activeSelf() ? 1 : 0;
    return n;
  }

  // Sets the position outright and runs one frame. The contact and everything that follows from it
  // happen within that frame, so callers check the results straight after the call.
  void Walk(const Vec3& to) {
    captain->transform().SetPosition(to);
    engine.Step(kDt);
  }

  size_t Reports(const std::string& name) const { return NamedEvents("publisher", "event", name).size(); }

  // A floating map part at world `at`: goods with two models and a 2-unit box under them.
  // Left inactive, it is a template.
  GameObject* FloatingPart(const Vec3& at, Transform* parent = nullptr, float sinkAfter = 100,
                           bool active = true) {
    GameObject* part = GameObject::Create("MapPart", parent);
    // Inactive while it is put together, so the goods wake with their cradle and sink settings in
    // place. With active false it never wakes here and can serve as mapPrefab.
    part->SetActive(false);
    part->transform().SetPosition(at);
    GameObject* g = GameObject::Create("Goods", &part->transform());
    Transform* cradle = &GameObject::Create("Mesh", &g->transform())->transform();
    GameObject::Create("Crate", cradle);
    GameObject::Create("Barrel", cradle);
    // The box sits on a child of the goods, so a tap that hits it has to look upward from the
    // collider to find the collectible.
    GameObject::Create("Hit", &g->transform())->AddComponent<BoxCollider>()->size = {2, 2, 2};
    auto* n = g->AddComponent<NestCollectibleGoods>();
    n->meshCradle = cradle;
    n->sinkVector = 1;
    // Equal bounds turn the random sink time into an exact one. The default of 100 seconds
    // outlasts every test that uses it, so those goods stay afloat.
    n->minSinkRate = n->maxSinkRate = sinkAfter;
    part->SetActive(active);
    return part;
  }

  // The main camera at the origin looking down +z.
  void BuildCamera() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
  }

  // A touch start at the screen point of `world`, in screen widths as the input manager sends it.
  void TapAt(const Vec3& world) {
    const Vec3 screen = Camera::main()->WorldToScreenPoint(world);
    InputManager::TouchData data;
    // Both axes are divided by the width, not each by its own side: the screen centre at pixel
    // (540, 960) becomes (0.5, 0.889). The event is raised directly, so listeners have run by the
    // time TapAt returns and no step is needed before checking.
    data.currentPos = data.initialPos = Vec3(screen.x, screen.y, 0) / static_cast<float>(kWidth);
    input->TouchStartEvent.Raise(data);
  }

  ResourceController* doubloons = nullptr;
  ResourceController* goods = nullptr;
  TestCaptain* captain = nullptr;
  InputManager* input = nullptr;

 private:
  // The screen size as it was before the test, kept only for the destructor.
  int width_, height_;
};

// --- Walking into collectibles ---

TEST_F(CollectibleTest,
       TwoContactsInOneFrameAddTheAmountOnceReportTheDayAndTheCoinShrinksAndGoesASecondLater) {
  // Four voyages already finished make this day five, which is the level the report must carry.
  store.SetInt("vm_cumulativeVoyages", 4);
  // A second collider on the captain's body: both enter the coin in the same step.
  captain->gameObject().AddComponent<BoxCollider>()->size = {0.6f, 0.6f, 0.6f};
  auto* coin = Collectible<DoubloonController>({0, 0, 0}, 25);
  int raised = 0;
  coin->CollectedEvent.Add(coin, [&raised](BaseCollectable&) { ++raised; });
  // The handle turns false once the object is destroyed. The raw coin pointer gives no such sign,
  // so from here on the handle is what tells whether the coin still exists.
  Ref<GameObject> coinObject(&coin->gameObject());
  engine.Step(kDt);

  Walk({0, 0, 0});
  EXPECT_EQ(Contacts(*coin), 2) << "both of the captain's colliders touched it";
  EXPECT_EQ(doubloons->GetResource(), 25);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(coin->isCollected);
  const auto reports = NamedEvents("publisher", "event", "Doubloon_opened");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].params["level"], 5) << "the day: four voyages done";

  // The shrink takes 0.25 s; the extra frame makes sure its last step has been applied before the
  // scale is read.
  engine.RunFor(0.25 + kDt, kDt);
  EXPECT_NEAR(coin->transform().localScale().x, 0.0f, 1e-4f);
  engine.RunFor(0.6, kDt);
  EXPECT_TRUE(coinObject) << "it stays a second after the touch";
  // About 0.87 s after the first touch he steps out and back in, so the coin is entered afresh
  // while it still exists, shrunk to nothing. The 0.25 s that follow then carry the clock past the
  // one-second mark.
  Walk({0, 0, -20});
  Walk({0, 0, 0});
  EXPECT_EQ(doubloons->GetResource(), 25) << "a second touch adds nothing";
  engine.RunFor(0.25, kDt);
  EXPECT_FALSE(coinObject);
  EXPECT_EQ(Reports("Doubloon_opened"), 1u);
}

TEST_F(CollectibleTest, OnlyTheCaptainCollects) {
  auto* coin = Collectible<DoubloonController>({0, 0, 0}, 10);
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({0, 0, 5});
  // The crate has a kinematic body just like the captain's, so the only difference that counts is
  // that it is not the player.
  auto* body = crate->AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  crate->AddComponent<BoxCollider>();
  engine.Step(kDt);
  crate->transform().SetPosition({0, 0, 0});
  engine.Run(4, kDt);
  EXPECT_EQ(coin->GetComponent<ContactCounter>()->allContacts, 1) << "the crate did touch it";
  EXPECT_FALSE(coin->isCollected);
  EXPECT_EQ(doubloons->GetResource(), 0);
  // The same coin is then taken by the captain, which shows that the crate's touch neither used it
  // up nor blocked it.
  Walk({0, 0, 0});
  EXPECT_EQ(doubloons->GetResource(), 10);
}

TEST_F(CollectibleTest, SwitchedOffACollectibleIsUntouchableWithItsColliderOffUntilSwitchedOn) {
  auto* coin = Collectible<DoubloonController>({0, 0, 0}, 25);
  engine.Step(kDt);
  coin->ToggleCollecting(false);
  EXPECT_TRUE(coin->blockCollecting);
  ASSERT_TRUE(coin->cldr);
  EXPECT_FALSE(coin->cldr->enabled());

  Walk({0, 0, 0});
  // Eight frames of standing inside it, so that a contact arriving late would show up too.
  engine.Run(8, kDt);
  EXPECT_EQ(Contacts(*coin), 0) << "no contact at all while the collider is off";
  EXPECT_FALSE(coin->isCollected);
  EXPECT_EQ(doubloons->GetResource(), 0);

  // Switched on with the captain standing in it: the collider meets him afresh.
  coin->ToggleCollecting(true);
  EXPECT_TRUE(coin->cldr->enabled());
  engine.Step(kDt);
  EXPECT_TRUE(coin->isCollected);
  EXPECT_EQ(doubloons->GetResource(), 25);
}

TEST_F(CollectibleTest, TheFirstColliderBelowTheCollectibleIsItsOwnEvenWhenInactive) {
  GameObject* go = GameObject::Create("Coin");
  go->SetActive(false);
  // The only collider is on a child that is itself inactive, so a search limited to active objects
  // would come back empty.
  GameObject* hidden = GameObject::Create("Hidden", &go->transform());
  hidden->SetActive(false);
  auto* box = hidden->AddComponent<BoxCollider>();
  auto* coin = go->AddComponent<DoubloonController>();
  go->SetActive(true);
  EXPECT_EQ(coin->cldr.Get(), box);
  coin->ToggleCollecting(false);
  EXPECT_FALSE(box->enabled());

  // Switched off while not yet awake: the collider it then finds is off as well.
  GameObject* later = GameObject::Create("LaterCoin");
  later->SetActive(false);
  auto* sphere = later->AddComponent<SphereCollider>();
  auto* laterCoin = later->AddComponent<DoubloonController>();
  // At this point the coin has not woken and has not looked for its collider. The call can only
  // leave the block set, and waking has to apply it to the collider it finds.
  laterCoin->ToggleCollecting(false);
  later->SetActive(true);
  EXPECT_EQ(laterCoin->cldr.Get(), sphere);
  EXPECT_FALSE(sphere->enabled());
}

TEST_F(CollectibleTest, AGainRefusedByAFullCounterStillConsumesTheCollectible) {
  // The counter is filled to its limit, 5 of 5, so a gain of 3 has no room at all.
  goods->hasMax = true;
  goods->maximumCapacity = 5;
  goods->SetResource(5);
  auto* crate = Collectible<TradeGoodsController>({0, 0, 0}, 3);
  Ref<GameObject> crateObject(&crate->gameObject());
  engine.Step(kDt);

  Walk({0, 0, 0});
  EXPECT_TRUE(crate->isCollected);
  EXPECT_EQ(goods->GetResource(), 5);
  // The opened event records the touch and the earned event records a payment, so a refused gain
  // leaves one of the first and none of the second.
  EXPECT_EQ(Reports("TradeGoods_opened"), 1u);
  EXPECT_EQ(Reports("TradeGoods_earned"), 0u);
  engine.RunFor(1.0 + 2 * kDt, kDt);
  EXPECT_FALSE(crateObject) << "consumed though nothing was paid";
}

TEST_F(CollectibleTest, AVacuumedCoinClosesOnAPointOneUnitAboveTheCaptainExponentiallyAndIsCollectedThere) {
  captain->transform().SetPosition({0, 0, 0});
  auto* coin = Collectible<DoubloonController>({8, 0, 6}, 25);
  // The pull aims one unit above the captain's position. From (8, 0, 6) the offset is (8, -1, 6),
  // a distance of the square root of 101, about 10.05 units.
  const Vec3 target(0, 1, 0);
  engine.Step(kDt);
  EXPECT_EQ(coin->transform().position(), Vec3(8, 0, 6)) << "no pull while off";

  coin->ToggleVacuum(true);
  const float d0 = glm::distance(coin->transform().position(), target);
  const Vec3 dir0 = (coin->transform().position() - target) / d0;
  for (int frame = 1; frame <= 16; ++frame) {
    engine.Step(kDt);
    const Vec3 offset = coin->transform().position() - target;
    // Each frame closes 6 * dt of what is left, keeping 0.90625 of the distance. Sixteen frames
    // keep about 0.207 of it, so the coin ends the loop roughly 2.1 units from the point.
    ASSERT_NEAR(glm::length(offset), d0 * std::pow(1.0f - 6.0f * kDtf, static_cast<float>(frame)), 1e-3f)
        << "frame " << frame;
    // The dot product of two unit vectors is 1 only when they point the same way, so the coin may
    // close in but may not swing round the target.
    ASSERT_NEAR(glm::dot(offset / glm::length(offset), dir0), 1.0f, 1e-4f) << "straight toward the point";
  }
  // Collected, the coin is gone a second later: it is watched through its event and a handle.
  Ref<GameObject> coinObject(&coin->gameObject());
  bool collected = false;
  coin->CollectedEvent.Add([&](BaseCollectable&) { collected = true; });
  engine.RunFor(2, kDt);
  EXPECT_TRUE(collected);
  EXPECT_FALSE(coinObject);
  EXPECT_EQ(doubloons->GetResource(), 25);
}

TEST_F(CollectibleTest, AVacuumedCoinWaitsWhereItIsOnceTheCaptainIsGone) {
  auto* coin = Collectible<DoubloonController>({8, 0, 6}, 25);
  coin->ToggleVacuum(true);
  engine.Step(kDt);
  Destroy(&captain->gameObject());
  // This step carries out the destruction. The resting position is read after it, as the coin may
  // still move during the frame in which the captain goes.
  engine.Step(kDt);
  const Vec3 at = coin->transform().position();
  engine.Run(8, kDt);
  EXPECT_EQ(coin->transform().position(), at);
}

TEST_F(CollectibleTest, TheCoinModelStartsAtAWholeRandomYawAndSpinsHalfATurnASecond) {
  auto* coin = Collectible<DoubloonController>({0, 0, 0}, 1);
  // Read before the first step, so no spin has been added and the starting yaw can be checked for
  // being a whole number of degrees.
  const float yaw0 = coin->meshCradle->localEulerAngles().y;
  EXPECT_NEAR(yaw0, std::round(yaw0), 1e-3f);
  engine.Step(kDt);
  const float before = coin->meshCradle->localEulerAngles().y;
  engine.Run(64, kDt);
  // Adding 360 before the remainder keeps the difference positive when the yaw wraps: from 300 to
  // 120 gives -180, then 180, the same half turn as from 0 to 180.
  const float turned = std::fmod(coin->meshCradle->localEulerAngles().y - before + 360.0f, 360.0f);
  EXPECT_NEAR(turned, 180.0f, 0.05f);
}

TEST_F(CollectibleTest, TradeGoodsPayTheCaptainsIncomeForTheirKindAtTheMomentOfCollection) {
  CaptainUpgradeController* upgrades = BuildUpgrades(1, 2, 3);
  struct Case {
    GoodType type;
    int atCollection;
  } cases[] = {{GoodType::Fish, 11}, {GoodType::Meal, 12}, {GoodType::Barrel, 13}};
  int expected = 0;
  for (const Case& c : cases) {
    // The amount of 99 stands out on purpose: it matches no income, so it would be noticed at once
    // if it were paid instead of being replaced on collection.
    auto* item = Collectible<TradeGoodsController>({0, 0, 0}, 99, 3);
    // The kind is set after the goods have woken, so the right income can only come from looking
    // it up later, when they are collected.
    item->goodsType = c.type;
    EXPECT_EQ(item->collectableType, Type::TradeGoods);
    EXPECT_EQ(ActiveChildren(*item->meshCradle), 1) << "one model shown";
    engine.Step(kDt);
    // Upgraded after the goods appeared.
    upgrades->fishAmount = 11;
    upgrades->mealAmount = 12;
    upgrades->barrelAmount = 13;
    Walk({0, 0, 0});
    expected += c.atCollection;
    EXPECT_EQ(item->amount, c.atCollection) << engine::EnumName(c.type);
    EXPECT_EQ(goods->GetResource(), expected) << engine::EnumName(c.type);
    // The low incomes come back so that the next kind also appears before its upgrade. Without
    // this, the second and third rounds could not tell income at appearance from income at
    // collection.
    upgrades->fishAmount = 1;
    upgrades->mealAmount = 2;
    upgrades->barrelAmount = 3;
    // He leaves the origin so that the next goods are not created on top of him; their contact
    // should come from the Walk of their own round.
    Walk({0, 0, -20});
  }
}

TEST_F(CollectibleTest, WithoutTheCaptainsUpgradesTradeGoodsPayTheAmountTheSceneSet) {
  // No upgrade controller is built in this test, so there is no income to look up and the amount
  // of 4 set here stands.
  Collectible<TradeGoodsController>({0, 0, 0}, 4);
  engine.Step(kDt);
  Walk({0, 0, 0});
  EXPECT_EQ(goods->GetResource(), 4);
}

TEST_F(CollectibleTest, CollectingWithoutCountersConsumesTheCollectibleAndPaysNobody) {
  // The manager sits on the parent of both counters, so destroying its object takes them along.
  // The doubloons and goods pointers must not be read after this, which is why the checks look at
  // the coin alone.
  Destroy(&ResourceManager::instance->gameObject());
  engine.Step(kDt);
  auto* coin = Collectible<DoubloonController>({0, 0, 0}, 5);
  Ref<GameObject> coinObject(&coin->gameObject());
  engine.Step(kDt);
  Walk({0, 0, 0});
  EXPECT_TRUE(coin->isCollected);
  engine.RunFor(1.1, kDt);
  EXPECT_FALSE(coinObject);
}

TEST_F(CollectibleTest, ACollectibleDestroyedByItsOwnerOrTwiceOverGoesQuietly) {
  LogCapture log;
  auto* first = Collectible<DoubloonController>({0, 0, 0}, 5);
  Ref<GameObject> firstObject(&first->gameObject());
  // The listener takes it away at once, before the amount and the shrink.
  first->CollectedEvent.Add(first, [](BaseCollectable& c) { Destroy(&c.gameObject()); });
  // Destroying an object takes effect later in the frame, so the coin can go on to pay after its
  // listener has asked for its removal. By the end of the Walk below it has been paid for and is
  // gone.
  engine.Step(kDt);
  Walk({0, 0, 0});
  EXPECT_EQ(doubloons->GetResource(), 5) << "still paid";
  EXPECT_FALSE(firstObject);

  auto* second = Collectible<DoubloonController>({0, 0, 4}, 7);
  Ref<GameObject> secondObject(&second->gameObject());
  engine.Step(kDt);
  Walk({0, 0, 4});
  // Two more removals on top of the one the coin plans for itself a second after the touch: one
  // now and one in half a second. The later ones find the object already gone and must not log
  // anything.
  Destroy(&second->gameObject());
  Destroy(&second->gameObject(), 0.5f);
  engine.RunFor(1.5, kDt);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(doubloons->GetResource(), 12);
  // The fragment matches both Error and error, whichever way a log line spells it.
  EXPECT_EQ(log.Count("rror"), 0);
}

// A coin the content names is a one-time find: its flag goes to the store with its doubloons, and a
// coin already found is gone when it is built again. A name needs a ship to hang the key on.
TEST_F(CollectibleTest, ANamedCoinAboardIsFoundOnceAndItsFlagIsStoredWithItsDoubloons) {
  GameObject* ship = GameObject::Create("Sloop");
  ship->AddComponent<ShipController>()->shipType = ShipType::Sloop;
  // Built inactive, so the name is there when it wakes.
  auto named = [&](const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetActive(false);
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
    auto* coin = go->AddComponent<DoubloonController>();
    coin->amount = 5;
    coin->saveName = name;
    return coin;
  };
  DoubloonController* coin = named("DeckCoin", &ship->transform());
  coin->gameObject().SetActive(true);
  EXPECT_EQ(coin->FoundKey(), "Sloop_DeckCoin_collected");
  engine.Step(kDt);
  // Taken just before the touch, so the difference afterwards covers this one collection. A rise
  // of exactly one means the flag and the doubloons went out in a single save.
  const int saves = store.SaveCount();
  Walk({0, 0, 0});
  EXPECT_EQ(doubloons->GetResource(), 5);
  EXPECT_EQ(store.GetInt("Sloop_DeckCoin_collected", 0), 1);
  EXPECT_EQ(store.GetInt("n_Doubloon_count", -1), 5) << "written at once, in the same save";
  EXPECT_EQ(store.SaveCount(), saves + 1);
  engine.RunFor(1.5, kDt);

  Ref<GameObject> again(&named("DeckCoin", &ship->transform())->gameObject());
  // On waking, the coin finds its flag in the store, counts itself as collected and switches
  // itself off within this call. Its object is destroyed in the next step.
  again->SetActive(true);
  EXPECT_FALSE(again->activeSelf()) << "found before: not there";
  EXPECT_TRUE(again->GetComponent<DoubloonController>()->isCollected);
  engine.Step(kDt);
  EXPECT_FALSE(again);
  Walk({0, 0, -20});
  Walk({0, 0, 0});
  EXPECT_EQ(doubloons->GetResource(), 5);

  LogCapture log;
  DoubloonController* loose = named("Loose", nullptr);
  loose->gameObject().SetActive(true);
  EXPECT_EQ(log.Count("Loose"), 1) << "a name without a ship";
  // The one line naming the coin is also the only line logged, so the missing ship is reported
  // once and leads to no further messages.
  EXPECT_EQ(log.Lines().size(), 1u);
}

// --- The lookout's floating goods ---

class SpawnerTest : public CollectibleTest {
 protected:
  // The template stays inactive so that only its copies come to life. Equal spawn bounds make the
  // loop's interval exactly half a second, which lets the tests below predict the number of parts
  // at a given time.
  SpawnerTest() {
    BuildShip({ShipType::Sloop});
    mapTemplate = GameObject::Create("MapTemplate");
    mapTemplate->SetActive(false);
    GameObject::Create("Float", &mapTemplate->transform());
    GameObject* go = GameObject::Create("Spawner", anchor);
    go->transform().SetLocalPosition({3, 0.5f, 5});
    spawner = go->AddComponent<CollectibleSpawner>();
    spawner->mapPrefab = mapTemplate;
    spawner->minSpawn = spawner->maxSpawn = 0.5f;
    engine.Step(kDt);
  }

  // Spawned parts hang directly under the spawner, so its child count is the number of parts
  // afloat. Parts added there by hand count too.
  int Parts() const { return spawner->transform().childCount(); }

  GameObject* mapTemplate = nullptr;
  CollectibleSpawner* spawner = nullptr;
};

TEST_F(SpawnerTest, MapPartsAppearExactlySeventyAheadOfTheShipAndSeventyToOneSideOfTheSpawner) {
  const Vec3 spawnerLocal = WorldTransformExtensions::GetWorldLocalPosition(spawner->transform());
  int left = 0, right = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Random::InitState(seed);
    GameObject* part = spawner->SpawnMapPart();
    // Each seed leaves its part in place, so forty of them pile up; nothing here depends on the
    // earlier ones.
    ASSERT_TRUE(part);
    EXPECT_EQ(part->transform().parent(), &spawner->transform());
    EXPECT_TRUE(part->activeInHierarchy());
    const Vec3 local = WorldTransformExtensions::GetWorldLocalPosition(part->transform());
    // Depth is measured from the ship, height and side from the spawner, so the spawner's own z
    // offset of 5 must not show up in the result.
    const Vec3 shipLocal = WorldTransformExtensions::GetWorldLocalPosition(ship->transform());
    EXPECT_NEAR(local.z, shipLocal.z + 70.0f, 1e-3f) << "seed " << seed;
    EXPECT_NEAR(local.y, spawnerLocal.y, 1e-4f) << "seed " << seed;
    const float side = local.x - spawnerLocal.x;
    EXPECT_NEAR(std::abs(side), 70.0f, 1e-3f) << "seed " << seed;
    (side < 0 ? left : right)++;
  }
  // Forty seeds split evenly would give about twenty a side. More than five each is a loose bound
  // that still catches a choice stuck on one side.
  EXPECT_GT(left, 5);
  EXPECT_GT(right, 5);
}

TEST_F(SpawnerTest, GetRandomPositionIsSeventyToTheLeftOrRightAlongWorldRight) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Random::InitState(seed);
    const Vec3 p = CollectibleSpawner::GetRandomPosition();
    // An exact comparison works here because the result is plus or minus a whole 70 with no
    // arithmetic to round it.
    EXPECT_TRUE(p == Vec3(70, 0, 0) || p == Vec3(-70, 0, 0)) << p.x << " " << p.y << " " << p.z;
  }
}

TEST_F(SpawnerTest, StopWhenNotRunningLeavesPartsAloneAndASecondStartRunsOneLoopThatStopStopsForGood) {
  spawner->SpawnMapPart();
  spawner->StopSpawning();
  engine.Run(4, kDt);
  EXPECT_EQ(Parts(), 1) << "nothing was running, so nothing is cleared";

  spawner->StartSpawning();
  spawner->StartSpawning();
  EXPECT_TRUE(spawner->IsSpawning());
  engine.RunFor(1.7, kDt);
  EXPECT_EQ(Parts(), 1) << "the first spawn waits 1.75 s";
  engine.RunFor(2.3, kDt);
  // Spawns at 1.75, 2.25, 2.75, 3.25 and 3.75 s: one loop; two loops would have made ten.
  EXPECT_EQ(Parts(), 6);

  spawner->StopSpawning();
  EXPECT_FALSE(spawner->IsSpawning());
  engine.Step(kDt);
  EXPECT_EQ(Parts(), 0) << "every part goes, the one spawned by hand too";
  // Three seconds is longer than the first wait of 1.75 s, so a loop that had survived the stop
  // would have spawned by now.
  engine.RunFor(3, kDt);
  EXPECT_EQ(Parts(), 0) << "no loop is left spawning";

  spawner->StartSpawning();
  // A new start waits the full 1.75 s again, so just after it there is exactly one part.
  engine.RunFor(1.8, kDt);
  EXPECT_EQ(Parts(), 1) << "and it can be started again";
}

TEST_F(SpawnerTest, WithoutATemplateTheLoopSpawnsNothingAndStillStops) {
  spawner->mapPrefab = nullptr;
  spawner->StartSpawning();
  // The moments at 1.75, 2.25 and 2.75 s all pass, so the loop meets the absent template more than
  // once.
  engine.RunFor(3, kDt);
  EXPECT_EQ(Parts(), 0);
  spawner->StopSpawning();
  EXPECT_FALSE(spawner->IsSpawning());
}

TEST_F(SpawnerTest, FloatingGoodsShowOneModelRiseAndThenSinkTakingTheirMapPart) {
  spawner->mapPrefab = FloatingPart({0, 0, 0}, nullptr, 1.0f, false);
  Ref<GameObject> part(spawner->SpawnMapPart());
  ASSERT_TRUE(part);
  auto* floating = part->GetComponentInChildren<NestCollectibleGoods>();
  ASSERT_TRUE(floating);
  EXPECT_EQ(ActiveChildren(*floating->meshCradle), 1);
  const float y0 = floating->transform().position().y;

  engine.Step(kDt);
  EXPECT_TRUE(floating->tween.IsActive());
  // The rise lasts half a second; the extra frame lets the tween finish and report itself
  // inactive.
  engine.RunFor(0.5 + kDt, kDt);
  EXPECT_NEAR(floating->transform().position().y, y0 + 1.0f, 1e-4f) << "risen by sinkVector";
  EXPECT_FALSE(floating->tween.IsActive());

  // Brings the clock to about 0.98 s, just short of the sink time of 1 s set in the template.
  engine.RunFor(0.45, kDt);
  EXPECT_TRUE(part);
  EXPECT_NEAR(floating->transform().position().y, y0 + 1.0f, 1e-4f) << "floats until the sink time";
  float lowest = y0 + 1;
  int frames = 0;
  // The handle ends the loop when the sinking destroys the part, and the limit of 64 frames keeps
  // a part that never goes from hanging the test. The height is read before each step, because the
  // step may destroy the goods.
  while (part && frames < 64) {
    lowest = std::min(lowest, floating->transform().position().y);
    engine.Step(kDt);
    ++frames;
  }
  EXPECT_FALSE(part) << "the sinking takes its map part";
  EXPECT_LT(lowest, y0) << "it went under";
  // About 22 frames of sinking (the step grows by 3/64 a frame to 1) and one more before it goes.
  EXPECT_GE(frames, 22);
  EXPECT_LE(frames, 30);
  EXPECT_EQ(goods->GetResource(), 0) << "sunk goods pay nothing";
}

TEST_F(SpawnerTest, GoodsDestroyedMidRiseKillTheirTween) {
  spawner->mapPrefab = FloatingPart({0, 0, 0}, nullptr, 100, false);
  Ref<GameObject> part(spawner->SpawnMapPart());
  auto* floating = part->GetComponentInChildren<NestCollectibleGoods>();
  engine.Step(kDt);
  // A copy of the handle, because the goods that own the original are destroyed before it is
  // checked.
  const TweenHandle rise = floating->tween;
  ASSERT_TRUE(rise.IsActive());
  Destroy(part.Get());
  engine.Step(kDt);
  EXPECT_FALSE(rise.IsActive());
}

// --- Tapping floating goods ---

class SeaGoodsTest : public CollectibleTest {
 protected:
  SeaGoodsTest() {
    BuildCamera();
    // Only the barrel income is 7, so a counter showing 7 proves both that the tap paid and which
    // income it used.
    BuildUpgrades(1, 1, 7);
    collector = GameObject::Create("SeaGoods")->AddComponent<CollectSeaGoods>();
    engine.Step(kDt);
  }
  CollectSeaGoods* collector = nullptr;
};

TEST_F(SeaGoodsTest, ATapOnFloatingGoodsCollectsThemOnceEvenWhenTappedTwice) {
  Ref<GameObject> part(FloatingPart({0, 0, 20}));
  auto* floating = part->GetComponentInChildren<NestCollectibleGoods>();
  // Longer than the half-second rise, so the goods are at rest and the position read below stays
  // valid for all the taps.
  engine.RunFor(0.6, kDt);
  collector->ToggleState(true);

  // The box reaches one unit to each side of the goods, so a tap six units across passes well
  // clear of it.
  TapAt({6, 4, 20});
  EXPECT_FALSE(floating->isCollected) << "a tap beside the goods";
  const Vec3 at = floating->transform().position();
  TapAt(at);
  // No step lies between the two taps, so the second comes before any frame could remove the
  // goods. Being collected already has to be enough to stop a second payment.
  TapAt(at);
  EXPECT_TRUE(floating->isCollected);
  EXPECT_EQ(goods->GetResource(), 7) << "the captain's barrel income, once";
  engine.Step(kDt);
  TapAt(at);
  EXPECT_EQ(goods->GetResource(), 7);
  engine.RunFor(0.2, kDt);
  EXPECT_TRUE(part);
  // One frame and 0.2 s have passed since the tap; this brings the total to about 0.32 s, past the
  // 0.25 s delay.
  engine.RunFor(0.1, kDt);
  EXPECT_FALSE(part) << "its map part goes 0.25 s after the tap";
}

TEST_F(SeaGoodsTest, SwitchedOnTwiceItListensOnceAndSwitchedOffTapsNoLongerCollect) {
  // Others may be listening to the same event, so the checks compare against this count instead of
  // against zero.
  const size_t before = input->TouchStartEvent.Count();
  collector->ToggleState(true);
  collector->ToggleState(true);
  EXPECT_TRUE(collector->currentState);
  EXPECT_EQ(input->TouchStartEvent.Count(), before + 1);

  auto* first = FloatingPart({0, 0, 20})->GetComponentInChildren<NestCollectibleGoods>();
  engine.Step(kDt);
  TapAt(first->transform().position());
  EXPECT_TRUE(first->isCollected);

  collector->ToggleState(false);
  collector->ToggleState(false);
  EXPECT_FALSE(collector->currentState);
  EXPECT_EQ(input->TouchStartEvent.Count(), before);
  auto* second = FloatingPart({0, 0, 20})->GetComponentInChildren<NestCollectibleGoods>();
  // The first part floats at the same spot and lasts 0.25 s after its tap. Waiting 0.3 s clears it
  // away, so the next tap can only meet the second.
  engine.RunFor(0.3, kDt);
  TapAt(second->transform().position());
  EXPECT_FALSE(second->isCollected);
  EXPECT_EQ(goods->GetResource(), 7);

  collector->ToggleState(true);
  TapAt(second->transform().position());
  EXPECT_TRUE(second->isCollected) << "on again";
}

TEST_F(SeaGoodsTest, ASceneThatSetsItOnListensFromTheStartAndADestroyedCollectorStopsListening) {
  const size_t before = input->TouchStartEvent.Count();
  GameObject* go = GameObject::Create("PresetCollector");
  go->SetActive(false);
  // Set while the object is inactive, the way a scene file would, so listening has to begin by
  // itself without a call to ToggleState.
  go->AddComponent<CollectSeaGoods>()->currentState = true;
  go->SetActive(true);
  engine.Step(kDt);
  EXPECT_EQ(input->TouchStartEvent.Count(), before + 1);
  // The event belongs to the input manager, which lives on. A listener left behind would be called
  // for a collector that no longer exists.
  Destroy(go);
  engine.Step(kDt);
  EXPECT_EQ(input->TouchStartEvent.Count(), before);
}

TEST_F(SeaGoodsTest, ATapOnAColliderWithoutGoodsAboveItDoesNothing) {
  GameObject* rock = GameObject::Create("Rock");
  GameObject* hit = GameObject::Create("Hit", &rock->transform());
  hit->transform().SetPosition({0, 0, 20});
  hit->AddComponent<BoxCollider>()->size = {2, 2, 2};
  collector->ToggleState(true);
  engine.Step(kDt);
  TapAt({0, 0, 20});
  EXPECT_EQ(goods->GetResource(), 0);
}

TEST_F(SeaGoodsTest, GoodsTappedWhileSinkingAndClearedByTheSpawnerGoOnceAndPayOnce) {
  LogCapture log;
  GameObject* sg = GameObject::Create("Spawner");
  auto* spawner = sg->AddComponent<CollectibleSpawner>();
  engine.Step(kDt);
  spawner->StartSpawning();
  // Hung under the spawner by hand so that StopSpawning clears it. The loop's first spawn is still
  // over a second away, so this is the only part involved.
  Ref<GameObject> part(FloatingPart({0, 0, 20}, &sg->transform(), 0.5f));
  auto* floating = part->GetComponentInChildren<NestCollectibleGoods>();
  collector->ToggleState(true);
  engine.Step(kDt);
  // Sinking from 0.5 s: its own destroy is due some 23 frames later; the tap's 0.25 s after it.
  engine.RunFor(0.5 + 10 * kDt, kDt);
  ASSERT_TRUE(part);
  TapAt(floating->transform().position());
  EXPECT_TRUE(floating->isCollected);
  spawner->StopSpawning();
  // Long enough for the tap's delay and the sinking's own removal to fall due after the spawner
  // has cleared the part, so all three removals overlap.
  engine.RunFor(0.5, kDt);
  EXPECT_FALSE(part);
  EXPECT_EQ(goods->GetResource(), 7);
  EXPECT_EQ(log.Count("rror"), 0);
}

// --- The captain in the crow's nest ---

TEST_F(SpawnerTest, TheCaptainsLookoutRunsTheSpawnerAndTheTapCollectorAndEndsBoth) {
  auto* collector = GameObject::Create("SeaGoods")->AddComponent<CollectSeaGoods>();
  auto* handler = captain->gameObject().AddComponent<PlayerInteractionHandler>();
  handler->seaGoodsCollector = &collector->gameObject();
  // Quarter-second legs let the climb finish within the 0.6 s waited below, well before the
  // spawner's first part at 1.75 s.
  handler->travelTimeToNest = 0.25f;
  handler->ropeLandingTime = 0.25f;
  handler->RopeJumpTravelTime = 0.25f;
  Transform* top = &GameObject::Create("RopeTop")->transform();
  top->SetPosition({0, 8, -20});
  Transform* seat = &GameObject::Create("Seat")->transform();
  seat->SetPosition({1, 8, -20});
  Transform* landing = &GameObject::Create("Landing")->transform();
  landing->SetPosition({0, 0, -19});
  engine.Step(kDt);

  handler->ActivateBirdView(top, seat);
  EXPECT_TRUE(spawner->IsSpawning());
  EXPECT_FALSE(collector->currentState) << "taps collect once he sits in the nest";
  engine.RunFor(0.6, kDt);
  EXPECT_TRUE(collector->currentState);
  handler->ActivateBirdView(top, seat);
  // The clock now stands at 2.6 s from the first climb, between the spawn at 2.25 s and the next
  // one at 2.75 s.
  engine.RunFor(2.0, kDt);
  // Spawns at 1.75 and 2.25 s; a second loop from the second climb would have added one at 2.35 s.
  EXPECT_EQ(Parts(), 2);

  handler->DeActivateBirdView(landing, seat);
  EXPECT_FALSE(spawner->IsSpawning());
  engine.RunFor(0.5, kDt);
  EXPECT_EQ(Parts(), 0);
  EXPECT_FALSE(collector->currentState);
}

TEST_F(SpawnerTest, TheLookoutWithoutSpawnerOrCollectorClimbsAndDescendsAllTheSame) {
  Destroy(&spawner->gameObject());
  engine.Step(kDt);
  auto* handler = captain->gameObject().AddComponent<PlayerInteractionHandler>();
  handler->travelTimeToNest = 0.25f;
  handler->ropeLandingTime = 0.25f;
  engine.Step(kDt);
  // The rope top and the seat are missing too, and the collector was never set, so the climb has
  // nothing in the scene to lean on and must still change the captain's state.
  handler->ActivateBirdView(nullptr, nullptr);
  EXPECT_TRUE(handler->BirdViewing);
  handler->DeActivateBirdView(nullptr, nullptr);
  engine.Step(kDt);
  EXPECT_FALSE(handler->BirdViewing);
}

}  // namespace
