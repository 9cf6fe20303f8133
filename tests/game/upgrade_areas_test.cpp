// Upgrade areas on the ship's deck: the hold and the growing batches, stepping off and on, the
// levels and their price, showing with the harbor, the keys per ship type and a relaunch, the
// doubloons in the air when the app pauses or quits, prices the content loader refuses, the
// spots the areas guard and the complete ship; and the registry of the upgrade panel's buttons.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Graphic.h"
#include "game/GameSetup.h"
#include "game/activities/BaseArcadeInteraction.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/economy/ResourceVisual.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "game/upgrades/UpgradeManager.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using game::ResourceController;
using game::ShipType;
using game::UpgradeAreaController;

namespace gametest {
namespace {

// The same numbers are the area's local position under its parent and the captain's world
// position, so the two meet because the tests build the parent at the world origin.
constexpr Vec3 kPad{0, 0, -3};
// The trigger reaches 1 to each side of its centre. This point is 3 away along x and 5 along z, so
// the captain's capsule does not touch it.
constexpr Vec3 kOffPad{-3, 0, -8};

// The defaults give one level whose price of 1000 the tests using it do not reach, a hold of 1 s
// before the first batch and at least 0.25 s between batches.
struct AreaSetup {
  std::string name = "Cannon";
  std::vector<int> costs{1000};
  bool startShown = true;
  float fillCooldown = 1;
  float spendCooldown = 0.25f;
  Vec3 at = kPad;
};

class UpgradeAreaTest : public ShipSceneFixture {
 protected:
  // The doubloon counter under its manager, holding `doubloons`.
  ResourceController* BuildHud(int doubloons) {
    GameObject* hud = GameObject::Create("Hud");
    // Kept inactive while it is put together, so the manager and the counter wake together and the
    // counter already knows its resource type when it does.
    hud->SetActive(false);
    hud->AddComponent<game::ResourceManager>();
    counter = GameObject::Create("Doubloons", &hud->transform())->AddComponent<ResourceController>();
    counter->resourceType = ResourceController::ResourceType::Doubloon;
    hud->SetActive(true);
    counter->SetResource(doubloons);
    return counter;
  }

  // A kinematic captain off the pads whose body carries the spender and its coin template.
  void BuildCaptain() {
    GameObject* coin = engine.CreateTemplate("Coin");
    coin->AddComponent<game::ResourceVisual>();
    GameObject* go = GameObject::Create("Captain");
    go->transform().SetPosition(kOffPad);
    auto* body = go->AddComponent<Rigidbody>();
    // The tests place the captain by hand, so neither gravity nor contacts may move him off the
    // spot between two steps.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<CapsuleCollider>()->height = 1.8f;
    auto* spender = go->AddComponent<game::ResourceSpender>();
    // The spender picks the coin to throw by resource type; this entry pairs the template with
    // doubloons, the currency the areas charge.
    spender->resourcePrefabs.push_back(
        {coin->GetComponent<game::ResourceVisual>(), ResourceController::ResourceType::Doubloon});
    captain = &go->transform();
  }

  // An area under `parent` with its trigger (2 × 2 × 2), cradle, images, label and landing point.
  UpgradeAreaController* BuildArea(Transform& parent, const AreaSetup& setup) {
    GameObject* go = GameObject::Create(setup.name, &parent);
    // The area must stay asleep until its fields are set: on waking it puts the ship type in front
    // of saveName and reads the level and the amount owed under the resulting keys. Woken earlier,
    // it would load with the wrong name and no prices.
    go->SetActive(false);
    go->transform().SetLocalPosition(setup.at);
    auto* box = go->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    auto* area = go->AddComponent<UpgradeAreaController>();
    area->saveName = setup.name;
    area->upgradeCosts = setup.costs;
    area->startShown = setup.startShown;
    area->fillCooldown = setup.fillCooldown;
    area->spendCooldown = setup.spendCooldown;
    // Set to another type on purpose: the area has to replace it with Doubloon itself, which the
    // test with two ship types checks.
    area->resourceType = ResourceController::ResourceType::TradeGoods;  // every area is paid in doubloons
    Transform* cradle = &GameObject::Create("Cradle", &go->transform())->transform();
    area->visualCradle = cradle;
    area->fillImage = GameObject::Create("Hold", cradle)->AddComponent<ui::Image>();
    area->progressImage = GameObject::Create("Progress", cradle)->AddComponent<ui::Image>();
    area->costText = GameObject::Create("Cost", &go->transform())->AddComponent<ui::Text>();
    area->landingPos = Point(go, "Landing", {0, 0.5f, 0});
    // This wakes the area only if the parent is active. Under an inactive holder it sleeps on,
    // which the tests with a guarded spot use to finish their own wiring first.
    go->SetActive(true);
    return area;
  }

  // The sailing ship with one sloop hull and the harbor 30 ahead; the captain and the HUD.
  UpgradeAreaController* BuildDeck(const AreaSetup& setup, int doubloons = 1000) {
    BuildShip({ShipType::Sloop});
    BuildHarbor({6, 0, 30}, {ShipType::Sloop});
    RecordShipEvents();
    BuildHud(doubloons);
    BuildCaptain();
    // Under the hull the area finds its ship, which gives its keys the prefix Sloop_ and lets
    // docking and departure reach it.
    return BuildArea(hulls[0]->transform(), setup);
  }

  // Only moves him; the area notices in the next step. After a bare StepOn, RunFor(x) therefore
  // ends x minus one frame after the moment the area took him in.
  void StepOn() { captain->SetPosition(kPad); }
  // On the pad, and the frame of stepping on run: from here RunFor(x) ends x seconds after it.
  void StepOnAndWait() {
    StepOn();
    engine.Step(kDt);
  }
  void StepOff() { captain->SetPosition(kOffPad); }

  // Every amount taken from the counter, with the seconds since the captain stepped on.
  struct Batch {
    float at;
    int amount;
  };
  // Only drops of the count are recorded, so refilling the counter adds nothing. The time is
  // measured from the area's latest step-on and so starts again when he steps off and on. The
  // handler keeps a reference to the area, which must therefore outlive every later change of the
  // count.
  void RecordBatches(const UpgradeAreaController& area) {
    counter->ResourceChangedEvent.Add([this, &area](int from, int to) {
      if (to < from) batches.push_back({Time::time() - area.playerEnterTimestamp, from - to});
    });
  }

  static float Fill(const Ref<ui::Image>& image) { return image->fillAmount; }

  ResourceController* counter = nullptr;
  Transform* captain = nullptr;
  std::vector<Batch> batches;
};

// Runs the clock to one frame before the hold ends, then through it, and compares the recorded
// batches with a table of moments. With a batch each frame, every moment in the table has a batch
// of its own.
TEST_F(UpgradeAreaTest, NothingIsPaidDuringTheHoldThenBatchesGrowByOneEveryHalfSecondUpToTen) {
  AreaSetup setup;
  setup.spendCooldown = 0;  // a batch every frame, so each frame shows the size at its moment
  // Batches leave for about 6 s of 64 frames at 10 doubloons at most, under 4000 in all, so
  // neither the price nor the counter cuts one short.
  setup.costs = {100000};
  UpgradeAreaController* area = BuildDeck(setup, 100000);
  RecordBatches(*area);
  engine.Step(kDt);
  StepOnAndWait();
  ASSERT_TRUE(area->spender) << "the captain's body carries the spender";
  EXPECT_FLOAT_EQ(area->playerEnterTimestamp, Time::time());

  engine.RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(Fill(area->fillImage), 0.5f);
  // Together with the half second above this stops one frame short of 1 s, the last moment at
  // which nothing may have been paid.
  engine.RunFor(0.5 - kDt, kDt);
  EXPECT_TRUE(batches.empty()) << "not a coin before the hold image is full";
  engine.RunFor(6.0, kDt);

  // The size at a moment after stepping on: the whole part of twice the seconds, plus one, at most 10.
  const struct {
    float at;
    int amount;
  } expected[] = {{1.0f, 3},  {1.484375f, 3}, {1.5f, 4},  {2.0f, 5},
                  {3.25f, 7}, {4.484375f, 9}, {4.5f, 10}, {6.0f, 10}};
  ASSERT_FALSE(batches.empty());
  EXPECT_FLOAT_EQ(batches.front().at, 1.0f);
  for (const auto& e : expected) {
    bool found = false;
    for (const Batch& b : batches) {
      if (b.at != e.at) continue;
      found = true;
      EXPECT_EQ(b.amount, e.amount) << "at " << e.at << " s";
    }
    EXPECT_TRUE(found) << "a batch at " << e.at << " s";
  }
  // The hold image stops at full, however long he stays on the pad.
  EXPECT_FLOAT_EQ(Fill(area->fillImage), 1.0f);
}

TEST_F(UpgradeAreaTest, OneBatchPerSpendCooldownAndSteppingOffAndOnStartsTheHoldAndTheSizesOver) {
  UpgradeAreaController* area = BuildDeck({}, 100000);
  RecordBatches(*area);
  engine.Step(kDt);
  StepOn();
  engine.RunFor(2.0, kDt);
  // A batch at 1 s, then each on the first frame strictly after the last one plus 0.25 s.
  ASSERT_EQ(batches.size(), 4u);
  // 1 + 0.25 falls exactly on a frame, but the cooldown must be exceeded, so the next batch goes
  // one frame later at 1.265625 and batches are 17 frames apart. A fifth would come at 2.0625,
  // after this run has ended.
  const float at[] = {1.0f, 1.265625f, 1.53125f, 1.796875f};
  // From the same rule as above: 1.265625 doubled is 2.53, size 3; 1.53125 doubled is 3.06, size
  // 4.
  const int amounts[] = {3, 3, 4, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(batches[i].at, at[i]) << i;
    EXPECT_EQ(batches[i].amount, amounts[i]) << i;
  }
  engine.RunFor(4.0, kDt);
  EXPECT_EQ(batches.back().amount, 10);

  StepOff();
  // The area lets go of the spender only when the step reports that he has left the trigger.
  engine.Step(kDt);
  EXPECT_FALSE(area->spender);
  EXPECT_EQ(Fill(area->fillImage), 0.0f);
  const size_t before = batches.size();
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(batches.size(), before) << "nobody on the pad";

  StepOn();
  engine.RunFor(0.25, kDt);
  EXPECT_NEAR(Fill(area->fillImage), 0.25f - kDt, 1e-5) << "the hold starts from nothing";
  EXPECT_EQ(batches.size(), before);
  // 0.25 and 0.75 s after a bare StepOn end one frame before the hold is full; the single step
  // that follows lands on exactly 1 s and brings the first batch.
  engine.RunFor(0.75, kDt);
  EXPECT_EQ(batches.size(), before);
  engine.Step(kDt);
  ASSERT_EQ(batches.size(), before + 1);
  EXPECT_EQ(batches.back().amount, 3) << "the sizes start over";
}

// Follows 100 doubloons through two levels. The count falls when a batch leaves, while the amount
// owed falls only when it lands, so the checks in between see both halves of a payment.
TEST_F(UpgradeAreaTest, LandingsBuyTheLevelAtItsPriceTheOvershootIsKeptAndTheLastLevelHidesTheArea) {
  AreaSetup setup;
  setup.costs = {5, 8};
  UpgradeAreaController* area = BuildDeck(setup, 100);
  std::vector<int> upgrades;
  area->AreaUpgradedEvent.Add([&](int level) { upgrades.push_back(level); });
  engine.Step(kDt);
  EXPECT_EQ(area->costText->text, "5");
  EXPECT_EQ(Fill(area->progressImage), 0.0f);

  StepOnAndWait();
  engine.RunFor(1.0, kDt);  // the batch of 3 leaves at 1 s
  EXPECT_EQ(counter->GetResource(), 97);
  EXPECT_EQ(area->resourcesInFlight, 3);
  EXPECT_EQ(area->GetNeededCost(), 5) << "nothing is owed less before a coin lands";
  // A batch leaves at its full size as long as the coins in the air do not yet cover the price: 5
  // - 3 leaves 2, and 3 are thrown. With 6 under way the price is covered and no further batch
  // would go.
  engine.RunFor(0.25 + kDt, kDt);  // the next batch of 3: 2 were not yet covered by the coins in the air
  EXPECT_EQ(counter->GetResource(), 94);
  EXPECT_EQ(area->resourcesInFlight, 6);
  StepOff();
  engine.RunFor(0.25, kDt);
  EXPECT_EQ(area->GetNeededCost(), 2) << "the first coin has landed";
  EXPECT_EQ(area->costText->text, "2");
  // 3 of the 5 have landed, so the bar stands at 3 / 5.
  EXPECT_FLOAT_EQ(Fill(area->progressImage), 0.6f);
  // The second landing takes the 2 still owed to -1, which buys the level. The next level starts
  // at its full 8, not at 7.
  engine.RunFor(0.25, kDt);
  EXPECT_EQ(upgrades, std::vector<int>{1});
  EXPECT_EQ(area->GetLevel(), 1);
  EXPECT_EQ(area->GetNeededCost(), 8) << "the doubloon paid beyond the price is not carried over";
  EXPECT_EQ(area->resourcesInFlight, 0);
  EXPECT_EQ(counter->GetResource(), 94) << "nor given back";
  auto spent = NamedEvents("publisher", "event", "Doubloon_spent");
  ASSERT_EQ(spent.size(), 1u);
  // The event's level parameter carries the price that was paid, not the number of the level.
  EXPECT_EQ(spent[0].params["level"], 5) << "the price of the level just bought";

  // Level 2: batches of 3, 3 and 4 leave before the first lands; 2 beyond its price.
  StepOn();
  // The price of 8 is not covered by 3 + 3, so a third batch goes and 10 leave the counter: 94 -
  // 10 = 84.
  engine.RunFor(3.0, kDt);
  EXPECT_EQ(counter->GetResource(), 84);
  EXPECT_EQ(upgrades, (std::vector<int>{1, 2}));
  EXPECT_TRUE(area->IsMaxed());
  EXPECT_TRUE(area->hidden);
  EXPECT_FALSE(area->costText->gameObject().activeSelf());
  EXPECT_EQ(Fill(area->progressImage), 1.0f) << "a maxed area's bar stands full";
  spent = NamedEvents("publisher", "event", "Doubloon_spent");
  ASSERT_EQ(spent.size(), 2u);
  EXPECT_EQ(spent[1].params["level"], 8);
  const int left = counter->GetResource();
  engine.RunFor(2.0, kDt);
  EXPECT_FALSE(area->visualCradle->gameObject().activeSelf()) << "shrunk away";
  EXPECT_EQ(area->visualCradle->localScale(), Vec3(0));
  EXPECT_EQ(counter->GetResource(), left) << "a hidden area takes nothing more";
  // Level 2 equals the number of prices, which is how a bought-out area is stored.
  EXPECT_EQ(store.GetInt("Sloop_Cannon_currentLevel", -1), 2);
}

// Takes the area through docking, departure and a second docking. It also shows that a departure
// makes the area forget a captain who never left the trigger.
TEST_F(UpgradeAreaTest, AnAreaNotShownAtTheStartShowsWhenTheShipDocksAndHidesWhenItLeaves) {
  AreaSetup setup;
  setup.startShown = false;
  UpgradeAreaController* area = BuildDeck(setup);
  engine.Step(kDt);
  EXPECT_TRUE(area->hidden);
  EXPECT_FALSE(area->visualCradle->gameObject().activeSelf());
  EXPECT_EQ(area->visualCradle->localScale(), Vec3(0));
  EXPECT_FALSE(area->costText->gameObject().activeSelf());

  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  EXPECT_TRUE(area->visualCradle->gameObject().activeSelf());
  EXPECT_TRUE(area->costText->gameObject().activeSelf());
  // Growing takes 0.5 s. The cradle and the label are switched on at once, but the hidden flag,
  // which holds back payment, falls only when the growing is done.
  engine.RunFor(0.25, kDt);
  EXPECT_TRUE(area->hidden) << "still hidden while it grows";
  engine.RunFor(0.25 + kDt, kDt);
  EXPECT_FALSE(area->hidden);
  EXPECT_EQ(area->visualCradle->localScale(), Vec3(1));

  StepOn();
  // Half of the 1 s hold: he has been taken in and the image is partly filled, but nothing has
  // been paid when the ship leaves.
  engine.RunFor(0.5, kDt);
  ASSERT_TRUE(area->spender);
  // The checks that follow run without a step in between, so the area has to let go and hide
  // within this call.
  ship->LeaveHarbor();
  EXPECT_FALSE(area->spender) << "the departure drops the spender";
  EXPECT_EQ(Fill(area->fillImage), 0.0f);
  EXPECT_TRUE(area->hidden);
  EXPECT_FALSE(area->costText->gameObject().activeSelf());
  engine.RunFor(0.5 + kDt, kDt);
  EXPECT_FALSE(area->visualCradle->gameObject().activeSelf());

  // Back at the harbor with the captain still on the pad: he pays once he has stepped off and on.
  const int held = counter->GetResource();
  // The record still holds the first docking; it is emptied so that the wait below is for the
  // second one.
  events.clear();
  ship->SetState(State::EnteringHarbor);  // moored at once, by the way a voyage moors
  ship->SetState(State::IdleAtHarbor);
  ASSERT_GT(StepUntilEvent("HarborEntered", 600), 0);
  // Longer than the 0.5 s of growing and the 1 s of hold together, so a captain who still counted
  // as present would have paid by now.
  engine.RunFor(3.0, kDt);
  EXPECT_FALSE(area->hidden);
  EXPECT_EQ(counter->GetResource(), held);
  StepOff();
  engine.Step(kDt);
  StepOnAndWait();
  // Ends exactly when the hold does, so precisely one batch of 3 has gone.
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(counter->GetResource(), held - 3);
}

// The hold and the batch size count from stepping on, not from when the area appears. Waiting
// aboard until the ship docks uses up the hold and brings the size to its limit before a coin can
// leave.
TEST_F(UpgradeAreaTest, ACaptainWhoStepsOnWhileTheAreaIsHiddenPaysInTensAsSoonAsItHasShown) {
  AreaSetup setup;
  setup.startShown = false;
  UpgradeAreaController* area = BuildDeck(setup);
  RecordBatches(*area);
  engine.Step(kDt);
  StepOn();
  engine.Step(kDt);
  ASSERT_TRUE(area->spender) << "the trigger works while hidden";
  const float steppedOn = area->playerEnterTimestamp;
  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  // From 4.5 s on a batch has its full size of 10, which the last checks rely on.
  ASSERT_GT(Time::time() - steppedOn, 4.5f);
  EXPECT_TRUE(batches.empty());
  const int frames = StepUntil([&] { return !batches.empty(); }, 64);
  // The show takes its first step in the docking frame, is done 0.5 s later, and the next update pays.
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(batches.front().amount, 10);
  EXPECT_EQ(Fill(area->fillImage), 1.0f);
}

TEST_F(UpgradeAreaTest, TheLoadedLevelIsAnnouncedOnceAtTheStartAndAMaxedAreaStaysHiddenAndOpensItsSpot) {
  // Only the level is stored. With two prices, level 2 is bought out and owes nothing, so the
  // missing second key is no damage.
  store.SetInt("Sloop_Cannon_currentLevel", 2);
  BuildShip({ShipType::Sloop});
  BuildHarbor({6, 0, 30}, {ShipType::Sloop});
  RecordShipEvents();
  // The guarded spot with its cradle, and the area among its children; built before it wakes.
  AreaSetup setup;
  setup.costs = {5, 8};
  GameObject* spotGo = GameObject::Create("Spot", &hulls[0]->transform());
  spotGo->SetActive(false);
  GameObject* spotCradle = GameObject::Create("Cradle", &spotGo->transform());
  auto* spot = spotGo->AddComponent<game::BaseArcadeInteraction>();
  spot->hideCradle = spotCradle;
  // BuildArea switches the area on at its end; the sleeping holder keeps it from waking before it
  // hangs below the spot.
  GameObject* holder = GameObject::Create("Holder");
  holder->SetActive(false);
  UpgradeAreaController* area = BuildArea(holder->transform(), setup);
  // The spot is asleep too, so the area goes from one inactive parent to another and wakes only
  // together with the spot, which has to find it among its children at that moment.
  area->transform().SetParent(&spotGo->transform());
  std::vector<int> loaded;
  // Added before anything wakes, so a second announcement, or one that came too early, would be
  // counted as well.
  area->AreaLoadedEvent.Add([&](int level) { loaded.push_back(level); });
  spotGo->SetActive(true);
  EXPECT_EQ(spot->upgradeArea.Get(), area) << "the spot found its area when it woke";
  EXPECT_FALSE(spot->isActive) << "closed until the area speaks";
  EXPECT_FALSE(spotCradle->activeSelf());
  // Waking alone does not announce the level, as the closed spot above shows; the area does that
  // at its start, which needs the engine to run.
  engine.Run(3, kDt);
  EXPECT_EQ(loaded, std::vector<int>{2}) << "once, at the start";
  EXPECT_TRUE(spot->isActive) << "a loaded level above 0 opens the spot";
  EXPECT_TRUE(spotCradle->activeSelf());
  EXPECT_TRUE(area->hidden);
  EXPECT_EQ(Fill(area->progressImage), 1.0f);

  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  engine.RunFor(1.0, kDt);
  EXPECT_TRUE(area->hidden) << "nothing left to sell, also at the harbor";
  EXPECT_FALSE(area->visualCradle->gameObject().activeSelf());
  EXPECT_EQ(loaded.size(), 1u);
}

// No harbor is needed here: the area is shown from the start, so it can be paid while the ship is
// under way.
TEST_F(UpgradeAreaTest, ASpotBehindAnUnboughtAreaOpensWhenItsFirstLevelIsBought) {
  BuildShip({ShipType::Sloop});
  BuildHud(100);
  BuildCaptain();
  GameObject* holder = GameObject::Create("Holder");
  holder->SetActive(false);
  AreaSetup setup;
  // The first batch of 3 covers the first price exactly, so its landing within the run below buys
  // level 1 and opens the spot.
  setup.costs = {3, 8};
  UpgradeAreaController* area = BuildArea(holder->transform(), setup);
  GameObject* spotGo = GameObject::Create("Spot", &hulls[0]->transform());
  spotGo->SetActive(false);
  auto* spot = spotGo->AddComponent<game::BaseArcadeInteraction>();
  spot->hideCradle = GameObject::Create("Cradle", &spotGo->transform());
  area->transform().SetParent(&spotGo->transform());
  spotGo->SetActive(true);
  engine.Run(3, kDt);
  EXPECT_FALSE(spot->isActive) << "level 0 keeps it closed";
  StepOn();
  engine.RunFor(1.5, kDt);
  EXPECT_EQ(area->GetLevel(), 1);
  EXPECT_TRUE(spot->isActive);
  EXPECT_EQ(NamedEvents("publisher", "event", "BaseArcadeInteraction_opened").size(), 1u);
}

TEST_F(UpgradeAreaTest, ARelaunchRestoresTheLevelAndTheAmountStillOwed) {
  AreaSetup setup;
  setup.costs = {5, 20};
  UpgradeAreaController* area = BuildDeck(setup, 100);
  engine.Step(kDt);
  StepOnAndWait();
  engine.RunFor(1.25 + kDt, kDt);  // 3 and 3 in the air for the 5 of level 1
  StepOff();
  engine.RunFor(1.0, kDt);
  StepOnAndWait();
  // Ends on the first batch, 1 s after stepping on. It lands after he has left, so 20 - 3 = 17 is
  // what the next launch has to find.
  engine.RunFor(1.0, kDt);  // 3 toward the 20 of level 2
  StepOff();
  engine.RunFor(1.0, kDt);
  ASSERT_EQ(area->GetLevel(), 1);
  ASSERT_EQ(area->GetNeededCost(), 17);
  EXPECT_EQ(store.GetInt("Sloop_Cannon_currentLevel", -1), 1);
  EXPECT_EQ(store.GetInt("Sloop_Cannon_resourceNeeded", -1), 17);

  // A second engine over the same store plays the next launch: objects created from here on belong
  // to it, and only what was stored carries over.
  engine::Engine relaunched;
  GameObject* shipGo = GameObject::Create("Sloop");
  // The ship type must be set before the area below wakes, because it is part of the area's keys.
  shipGo->SetActive(false);
  shipGo->AddComponent<game::ShipController>()->shipType = ShipType::Sloop;
  shipGo->SetActive(true);
  setup.startShown = true;
  UpgradeAreaController* again = BuildArea(shipGo->transform(), setup);
  std::vector<int> loaded;
  // Adding the handler after the area has woken is early enough, since the loaded level is
  // announced in the first frames and not on waking.
  again->AreaLoadedEvent.Add([&](int level) { loaded.push_back(level); });
  relaunched.Run(2, kDt);
  EXPECT_EQ(again->saveName, "Sloop_Cannon");
  EXPECT_EQ(again->GetLevel(), 1);
  EXPECT_EQ(again->GetNeededCost(), 17) << "what was still owed, not the full price";
  EXPECT_EQ(again->costText->text, "17");
  // 3 of the 20 are paid: 3 / 20 = 0.15.
  EXPECT_FLOAT_EQ(again->progressImage->fillAmount, 0.15f);
  EXPECT_EQ(loaded, std::vector<int>{1});
  EXPECT_FALSE(again->hidden);
}

// The two keys are always written together; a store that says otherwise, or owes an amount the level
// could not owe, was damaged: one line, and the level's whole price is owed (nothing is bought on a guess).
TEST_F(UpgradeAreaTest, ADamagedStoreGivesOneLineAndTheWholePriceOfTheLevel) {
  // A marker for a key that is not written; it must differ from the values the cases store.
  constexpr int kAbsent = -99;
  // An unbought level can owe from 1 to its price, a bought-out area 0 or less. At level 0, 0 and
  // 6 fall outside 1 to 5 and become 5. A missing or negative level loads as 0, yet the 3 stored
  // with it is kept because it fits that price. One key without the other is logged, except for a
  // bought-out area, which owes nothing.
  const struct {
    int level, needed;  // stored, or kAbsent
    int loadedLevel, loadedNeeded;
    bool logged;
  } cases[] = {
      {kAbsent, kAbsent, 0, 5, false},  // a first launch
      {1, 17, 1, 17, false},
      {2, -3, 2, -3, false},  // bought out; the last batch paid 3 beyond the price
      {2, kAbsent, 2, 0, false},
      {1, kAbsent, 1, 20, true},
      {kAbsent, 3, 0, 3, true},
      {0, 0, 0, 5, true},
      {0, 6, 0, 5, true},
      {0, -2, 0, 5, true},
      {-1, 3, 0, 3, true},
      {2, 4, 2, 0, true},
  };
  GameObject* shipGo = GameObject::Create("Sloop");
  shipGo->AddComponent<game::ShipController>()->shipType = ShipType::Sloop;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("stored level " + std::to_string(c.level) + ", owed " + std::to_string(c.needed));
    AreaSetup setup;
    // Each case gets a name and so a pair of keys of its own, as the areas of earlier cases are
    // still alive under the same ship.
    setup.name = "Pad" + std::to_string(n++);
    setup.costs = {5, 20};
    if (c.level != kAbsent) store.SetInt("Sloop_" + setup.name + "_currentLevel", c.level);
    if (c.needed != kAbsent) store.SetInt("Sloop_" + setup.name + "_resourceNeeded", c.needed);
    // Started after the store is prepared and before the area is built, because loading happens on
    // waking, inside BuildArea. No engine step is needed before the checks.
    LogCapture log;
    UpgradeAreaController* area = BuildArea(shipGo->transform(), setup);
    EXPECT_EQ(area->GetLevel(), c.loadedLevel);
    EXPECT_EQ(area->GetNeededCost(), c.loadedNeeded);
    EXPECT_EQ(log.Count("UpgradeAreaController"), c.logged ? 1 : 0);
    EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u);
  }
}

TEST_F(UpgradeAreaTest, TheSameAreaNameOnTwoShipTypesKeepsTwoSetsOfKeys) {
  // Values that differ from a fresh area's in both keys, so reading or writing the wrong set would
  // show on either ship.
  store.SetInt("Galleon_Cannon_currentLevel", 1);
  store.SetInt("Galleon_Cannon_resourceNeeded", 2);
  AreaSetup setup;
  setup.costs = {5, 8};
  GameObject* sloopGo = GameObject::Create("Sloop");
  sloopGo->AddComponent<game::ShipController>()->shipType = ShipType::Sloop;
  GameObject* galleonGo = GameObject::Create("Galleon");
  galleonGo->AddComponent<game::ShipController>()->shipType = ShipType::Galleon;
  UpgradeAreaController* sloop = BuildArea(sloopGo->transform(), setup);
  // Well away from the pad, so the captain steps into the sloop's trigger alone.
  setup.at = {20, 0, 0};
  UpgradeAreaController* galleon = BuildArea(galleonGo->transform(), setup);
  engine.Step(kDt);
  EXPECT_EQ(sloop->saveName, "Sloop_Cannon");
  EXPECT_EQ(galleon->saveName, "Galleon_Cannon");
  EXPECT_EQ(sloop->GetLevel(), 0);
  EXPECT_EQ(sloop->GetNeededCost(), 5) << "an absent key owes the loaded level's price";
  EXPECT_EQ(galleon->GetLevel(), 1);
  EXPECT_EQ(galleon->GetNeededCost(), 2);
  EXPECT_EQ(sloop->resourceType, ResourceController::ResourceType::Doubloon);

  BuildHud(100);
  BuildCaptain();
  StepOn();
  engine.RunFor(2.0, kDt);
  EXPECT_EQ(sloop->GetLevel(), 1);
  captain->SetPosition(kOffPad);
  engine.RunFor(1.0, kDt);  // what is in the air lands
  EXPECT_EQ(store.GetInt("Sloop_Cannon_currentLevel", -1), sloop->GetLevel());
  EXPECT_EQ(store.GetInt("Galleon_Cannon_currentLevel", -1), 1);
  EXPECT_EQ(store.GetInt("Galleon_Cannon_resourceNeeded", -1), 2) << "the galleon's area was not paid";
}

// The doubloons a batch takes are owed to the pad in the same save as the lowered count, so the
// store adds up after every frame; a landing changes nothing stored, so flying coins write nothing.
TEST_F(UpgradeAreaTest, EachBatchIsStoredWithTheLoweredCountInItsOwnFrameAndALandingWritesNothing) {
  AreaSetup setup;
  setup.costs = {60};
  // With frames of 1/64 s a batch leaves every 7 frames. Sizes then run five of 3, five of 4, four
  // of 5 and one of 6: 61 for a price of 60, which leaves -1 owed.
  setup.spendCooldown = 0.1f;  // batches closer together than the counter's own saves
  UpgradeAreaController* area = BuildDeck(setup, 200);
  // The count must already be in the store when the loop starts, as the sum is checked from its
  // first frame, and a late first write would look like a save without a batch.
  engine.Run(40, kDt);  // the counter's first write is behind it
  StepOn();
  int leaves = 0;
  int landings = 0;
  int lastCount = counter->GetResource();
  int lastInFlight = 0;
  for (int frame = 0; frame < 320; ++frame) {
    const int saves = store.SaveCount();
    engine.Step(kDt);
    const bool left = counter->GetResource() < lastCount;
    // A landing counts only in a frame in which no batch left, since only there can the save count
    // show that the landing itself wrote nothing.
    landings += area->resourcesInFlight < lastInFlight && !left;
    leaves += left;
    lastCount = counter->GetResource();
    lastInFlight = area->resourcesInFlight;
    EXPECT_EQ(store.SaveCount() - saves, left ? 1 : 0) << "frame " << frame;
    // Bought out, the amount owed is what the last batch paid beyond the price, as 0 or less.
    const int paid = 60 - store.GetInt("Sloop_Cannon_resourceNeeded", 60);
    EXPECT_EQ(store.GetInt("n_Doubloon_count", -1) + paid, 200) << "frame " << frame;
  }
  EXPECT_GE(leaves, 10);
  EXPECT_GE(landings, 5) << "landings of their own frames";
  EXPECT_EQ(area->GetLevel(), 1);
  EXPECT_EQ(area->resourcesInFlight, 0);
  EXPECT_EQ(store.GetInt("Sloop_Cannon_currentLevel", -1), 1);
  EXPECT_LT(store.GetInt("Sloop_Cannon_resourceNeeded", 1), 0) << "the last batch paid beyond the price";
}

// Both ways of going away run against one ship. The area must credit the coins in the air within
// the call itself, because no later frame is certain, and must then ignore the same coins when
// they do land.
TEST_F(UpgradeAreaTest, DoubloonsInTheAirWhenTheAppPausesOrQuitsAreSettledAndSavedAtOnceAndCountedOnce) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "pause");
    store.DeleteAll();
    AreaSetup setup;
    setup.costs = {5, 8};
    // The second pass uses another name, so its area has keys the first one never touched.
    setup.name = quit ? "Hammock" : "Cannon";
    const std::string key = "Sloop_" + setup.name;
    // The ship, the counter and the captain are built in the first pass and used again in the
    // second; only the count and the area are renewed.
    if (!ship) BuildShip({ShipType::Sloop});
    if (!counter) {
      BuildHud(100);
      BuildCaptain();
    }
    counter->SetResource(100);
    UpgradeAreaController* area = BuildArea(hulls[0]->transform(), setup);
    std::vector<int> upgrades;
    area->AreaUpgradedEvent.Add([&](int level) { upgrades.push_back(level); });
    engine.Step(kDt);
    StepOnAndWait();
    engine.RunFor(1.25 + kDt, kDt);  // two batches of 3 in the air, none landed
    ASSERT_EQ(area->resourcesInFlight, 6);
    ASSERT_EQ(area->GetNeededCost(), 5);
    // Recorded events pile up over both passes, so the check at the end compares with this number
    // and not with 1.
    const size_t spentBefore = NamedEvents("publisher", "event", "Doubloon_spent").size();

    if (quit) {
      engine.Quit();
    } else {
      engine.Pause(true);
    }
    // Checked without a step in between: 6 in the air against a price of 5 buys level 1, the
    // doubloon left over is dropped and the next level owes its full 8.
    EXPECT_EQ(area->resourcesInFlight, 0);
    EXPECT_EQ(area->GetLevel(), 1);
    EXPECT_EQ(area->GetNeededCost(), 8);
    EXPECT_EQ(upgrades, std::vector<int>{1});
    EXPECT_EQ(store.GetInt(key + "_currentLevel", -1), 1) << "written before the store is made durable";
    EXPECT_EQ(store.GetInt(key + "_resourceNeeded", -1), 8);
    EXPECT_FALSE(store.Dirty()) << "and the checkpoint took it";

    if (!quit) engine.Pause(false);
    // Level 2 now owes 8 with nothing in the air; if he stayed on the pad, new batches would leave
    // and blur the check that the old coins are not counted twice.
    StepOff();
    engine.RunFor(1.0, kDt);  // the coins land
    EXPECT_EQ(area->GetLevel(), 1) << "not counted a second time";
    EXPECT_EQ(area->GetNeededCost(), 8);
    EXPECT_EQ(upgrades, std::vector<int>{1});
    EXPECT_EQ(NamedEvents("publisher", "event", "Doubloon_spent").size(), spentBefore + 1);
    // Removed so that in the next pass the captain, who steps on the same pad, pays the new area
    // alone.
    engine::Destroy(&area->gameObject());
    engine.Step(kDt);
  }
}

// The area vanishes between a batch leaving and its landing. The coin has to finish its flight
// without its target, log nothing and still disappear, and the 3 doubloons stay spent.
TEST_F(UpgradeAreaTest, ACoinWhoseAreaIsDestroyedOnTheWayLandsAndGoesQuietly) {
  UpgradeAreaController* area = BuildDeck({}, 100);
  engine.Step(kDt);
  StepOnAndWait();
  engine.RunFor(1.0, kDt);
  ASSERT_EQ(area->resourcesInFlight, 3);
  Ref<game::ResourceVisual> coin;
  // Thrown coins are root objects of the scene, and with one batch under way there is one to find.
  // The Ref turns empty once that coin is destroyed, which the last checks use.
  for (GameObject* g : engine.ActiveScene().GetRootGameObjects())
    if (auto* v = g->GetComponent<game::ResourceVisual>()) coin = v;
  ASSERT_TRUE(coin);
  LogCapture log;
  engine::Destroy(&area->gameObject());
  engine.RunFor(0.5, kDt);
  EXPECT_TRUE(coin) << "landed, lingering";
  engine.RunFor(1.0, kDt);
  EXPECT_FALSE(coin);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(counter->GetResource(), 97);
}

// Completeness is worked out afresh at each call, so the test changes one thing at a time: no
// area, a bought one, an unbought one, that one switched off, then on and with a level.
TEST_F(UpgradeAreaTest, TheShipIsCompleteWhenEveryActiveAreaAboardHasALevel) {
  GameObject* shipGo = GameObject::Create("Sloop");
  auto* sloop = shipGo->AddComponent<game::ShipController>();
  EXPECT_TRUE(sloop->IsShipComplete()) << "no area aboard";
  // Has to be stored before the area is built, because the level is read when it wakes.
  store.SetInt("Sloop_Bought_currentLevel", 1);
  AreaSetup setup;
  setup.name = "Bought";
  BuildArea(shipGo->transform(), setup);
  EXPECT_TRUE(sloop->IsShipComplete());
  setup.name = "Open";
  UpgradeAreaController* open = BuildArea(shipGo->transform(), setup);
  EXPECT_FALSE(sloop->IsShipComplete());
  open->gameObject().SetActive(false);
  EXPECT_TRUE(sloop->IsShipComplete()) << "an area switched off does not count";
  open->gameObject().SetActive(true);
  open->currentLevel = 1;
  EXPECT_TRUE(sloop->IsShipComplete());
}

// A content root of its own, for files the loader must refuse.
class UpgradeAreaContentTest : public gametest::GameFixture {
 protected:
  UpgradeAreaContentTest() {
    // mkdtemp needs a name ending in six X and writes the unique name into the same buffer, so dir
    // must be a string that can be changed and is copied to root_ only afterwards.
    std::string dir = (std::filesystem::path(testing::TempDir()) / "upgrade_area_XXXXXX").string();
    if (mkdtemp(dir.data())) root_ = dir;
    std::filesystem::create_directories(std::filesystem::path(root_) / "scenes");
    // The loader builds components from their type names, so the engine's and the game's have to
    // be registered before the first Load.
    RegisterEngineComponents(registry_);
    game::RegisterGameComponents(registry_);
  }
  ~UpgradeAreaContentTest() override {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  bool Load(const std::string& costs, LoadContext& ctx) {
    // The costs are put into the JSON as they stand, so a test can pass any array. The stream is a
    // temporary that closes at the end of the statement, which puts the whole file on disk before
    // LoadScene reads it.
    std::ofstream(std::filesystem::path(root_) / "scenes/deck.json")
        << R"({"objects": [{"name": "Sloop", "components": [{"type": "ShipController"}], "children": [
             {"name": "Cannon", "components": [{"type": "UpgradeAreaController", "saveName": "Cannon",
              "upgradeCosts": )"
        << costs << "}]}]}]}";
    return LoadScene("scenes/deck.json", engine.ActiveScene(), ctx);
  }

  std::string root_;
  ComponentRegistry registry_;
};

// Every entry is checked rather than stopping at the first bad one: 0 at index 1 and -3 at index 3
// each get a line, while 5 and 12 pass. One refused price refuses the whole scene.
TEST_F(UpgradeAreaContentTest, APriceBelowOneIsRefusedWithOneLinePerEntryAndNothingIsBuilt) {
  LoadContext ctx(root_, registry_);
  LogCapture log;
  // Taken before loading, to show that a refused file leaves no half-built objects behind.
  const size_t objects = engine.ObjectCount();
  EXPECT_FALSE(Load("[5, 0, 12, -3]", ctx));
  const std::string file = root_ + "/scenes/deck.json: Sloop/Cannon: UpgradeAreaController.";
  EXPECT_EQ(ctx.errors, (std::vector<std::string>{file + "upgradeCosts[1]: must be at least 1, got 0",
                                                  file + "upgradeCosts[3]: must be at least 1, got -3"}));
  EXPECT_EQ(log.Count("upgradeCosts["), 2) << "each refusal is logged as one line";
  EXPECT_EQ(engine.ObjectCount(), objects);

  // A fresh context, since the first one still holds the two errors. The price of 1 is the lowest
  // accepted.
  LoadContext good(root_, registry_);
  ASSERT_TRUE(Load("[5, 1]", good));
  EXPECT_TRUE(good.errors.empty());
  auto* area =
      engine.ActiveScene().GetRootGameObjects().back()->GetComponentInChildren<UpgradeAreaController>();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->saveName, "Sloop_Cannon");
  EXPECT_EQ(area->upgradeCosts, (std::vector<int>{5, 1}));
}

class UpgradeManagerTest : public gametest::GameFixture {};

TEST_F(UpgradeManagerTest, TheManagerKeepsEveryButtonBelowItAndFindsTheFirstOfAType) {
  GameObject* panel = GameObject::Create("UpgradePanel");
  // The manager gathers the buttons below it when it wakes, so the panel sleeps until all of them
  // are in place.
  panel->SetActive(false);
  auto* manager = panel->AddComponent<game::UpgradeManager>();
  auto add = [&](const char* name, game::UpgradeType type, Transform* parent) {
    auto* b = GameObject::Create(name, parent)->AddComponent<game::UpgradeButton>();
    b->upgradeType = type;
    return b;
  };
  game::UpgradeButton* speed = add("Speed", game::UpgradeType::MoveSpeed, &panel->transform());
  GameObject* page = GameObject::Create("Page", &panel->transform());
  // Stays inactive after the panel is switched on, so Capacity is found only if the search
  // includes inactive children.
  page->SetActive(false);
  game::UpgradeButton* capacity = add("Capacity", game::UpgradeType::Capacity, &page->transform());
  // A second button of a type already present: it is counted among the buttons, but a lookup by
  // type must still give Speed, which comes first.
  add("Speed2", game::UpgradeType::MoveSpeed, &panel->transform());
  GameObject::Create("Elsewhere")->AddComponent<game::UpgradeButton>()->upgradeType =
      game::UpgradeType::Income;
  panel->SetActive(true);
  // Speed, Capacity and Speed2; the Income button stands outside the panel and is left out.
  EXPECT_EQ(manager->buttons.size(), 3u);
  EXPECT_EQ(manager->GetButton(game::UpgradeType::MoveSpeed), speed);
  EXPECT_EQ(manager->GetButton(game::UpgradeType::Capacity), capacity) << "inactive ones count";
  EXPECT_EQ(manager->GetButton(game::UpgradeType::Income), nullptr) << "only buttons below the manager";
  EXPECT_EQ(game::UpgradeManager::instance.Get(), manager);
}

}  // namespace
}  // namespace gametest
