// The harbor economy on the shipped stage: the captain buys the fishing spot and the galley on their
// pads, fishes while the ship sails, picks up an island's coins and digs up its treasure, and sells
// his goods at the stall; every amount lands on the counters and in the store.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Selectable.h"
#include "game/activities/FishingController.h"
#include "game/activities/TreasureCrossController.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/TradeAreaController.h"
#include "game/player/PlayerController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;
using Resource = ResourceController::ResourceType;

namespace {

class HarborEconomyTest : public gametest::StageFixture {
 protected:
  static int Count(Resource type) { return ResourceManager::instance->GetController(type)->GetResource(); }
  static UpgradeAreaController& Area(const char* spot) {
    return *Ship().Find(std::string(spot) + "/UpgradeArea")->gameObject().GetComponent<UpgradeAreaController>();
  }
};

}  // namespace

TEST_F(HarborEconomyTest, StandingOnThePadsBuysTheFishingSpotAndTheGalleyAndTheLevelsAreStored) {
  Prefs::SetInt("n_Doubloon_count", 200);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(1.0, kDt);  // the pads grow in
  UpgradeAreaController& fishing = Area("FishingSpot");
  UpgradeAreaController& cooking = Area("CookingSpot");
  EXPECT_FALSE(fishing.hidden);
  EXPECT_EQ(fishing.GetNeededCost(), 40);
  auto* spot = Ship().Find("FishingSpot")->gameObject().GetComponent<FishingController>();
  EXPECT_FALSE(spot->isActive) << "closed until bought";

  PlaceCaptain(fishing.transform().position());
  engine.RunFor(6.0, kDt);
  EXPECT_EQ(fishing.GetLevel(), 1) << "paid in full by standing on the pad";
  EXPECT_TRUE(spot->isActive) << "the spot opened";
  PlaceCaptain(cooking.transform().position());
  engine.RunFor(8.0, kDt);
  EXPECT_EQ(cooking.GetLevel(), 1);
  // The last batch of each pad may overshoot its price; what left the counter is what landed.
  EXPECT_LE(Count(Resource::Doubloon), 200 - 140);
  EXPECT_GE(Count(Resource::Doubloon), 200 - 140 - 18);
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(Prefs::GetInt("Sloop_FishingSpot_currentLevel", 0), 1);
  EXPECT_EQ(Prefs::GetInt("Sloop_CookingSpot_currentLevel", 0), 1);
  EXPECT_EQ(Prefs::GetInt("n_Doubloon_count", -1), Count(Resource::Doubloon));
}

TEST_F(HarborEconomyTest, ABoughtFishingSpotPaysGoodsWhileTheShipSails) {
  Prefs::SetInt("Sloop_FishingSpot_currentLevel", 1);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  EXPECT_TRUE(Area("FishingSpot").hidden) << "a bought-out pad stays away";
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));
  auto* spot = Ship().Find("FishingSpot")->gameObject().GetComponent<FishingController>();
  ASSERT_TRUE(spot->isActive);
  PlaceCaptain(spot->transform().position());
  engine.RunFor(1.0, kDt);
  ASSERT_TRUE(Prompt(Kind::Fishing).isShown);
  TapPrompt(Kind::Fishing);
  const int before = Count(Resource::TradeGoods);
  engine.RunFor(3 * spot->fishingRate + 1.0, kDt);  // three catches, their icons landed
  ASSERT_EQ(state(), State::Voyaging) << "the first leg is longer than this";
  EXPECT_EQ(Count(Resource::TradeGoods) - before, 3 * 2) << "two goods a catch at the first income level";
}

TEST_F(HarborEconomyTest, AnIslandsCoinsAndTreasureLandOnTheCounter) {
  Launch();
  SailToFirstIsland();
  const PlunderVoyage* island = PlayerShipManager::instance->activePlunder.Get();
  ASSERT_NE(island, nullptr);
  ASSERT_NE(island->clonedHolder.Get(), nullptr);
  const Transform& holder = island->clonedHolder->transform();

  // Over the side and ashore: the coins are picked up where they lie.
  DiveIn();
  int coins = 0;
  for (int i = 1; i <= 5; ++i) {
    const Transform* coin = holder.Find("Coin" + std::to_string(i));
    ASSERT_NE(coin, nullptr);
    coins += coin->gameObject().GetComponent<DoubloonController>()->amount;
    PlaceCaptain(coin->position());
    engine.RunFor(0.25, kDt);
  }
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(Count(Resource::Doubloon), coins);

  // The treasure: dig, wait for the chest, claim; its coins fly to the captain.
  auto* cross = holder.Find("TreasureCross")->gameObject().GetComponent<TreasureCrossController>();
  PlaceCaptain(cross->transform().position());
  engine.RunFor(0.5, kDt);
  ASSERT_TRUE(Prompt(Kind::Dig).isShown);
  TapPrompt(Kind::Dig);
  engine.RunFor(TreasureCrossController::kDigSeconds + TreasureCrossController::kChestRiseSeconds + 0.5, kDt);
  ASSERT_TRUE(cross->chestSpawned);
  Tap(cross->regularClaimButton->gameObject());
  engine.RunFor(4.0, kDt);
  EXPECT_TRUE(cross->treasureTaken);
  EXPECT_EQ(Count(Resource::Doubloon), coins + 125) << "the day-1 claim, every coin landed";
}

TEST_F(HarborEconomyTest, TheStallSellsTenGoodsForTwentyDoubloonsWhenEnoughAreHeld) {
  Prefs::SetInt("n_TradeGoods_count", 25);
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  auto* stall = HarborManager::instance->transform().Find("TradeArea")->gameObject().GetComponent<TradeAreaController>();
  ASSERT_TRUE(stall->button->interactable);
  Tap(stall->button->gameObject());
  Tap(stall->button->gameObject());
  EXPECT_EQ(Count(Resource::TradeGoods), 5);
  EXPECT_FALSE(stall->button->interactable) << "five goods do not make a trade";
  Tap(stall->button->gameObject());
  engine.RunFor(2.0, kDt);
  EXPECT_EQ(Count(Resource::TradeGoods), 5);
  EXPECT_EQ(Count(Resource::Doubloon), 40);
  EXPECT_EQ(Prefs::GetInt("n_TradeGoods_count", -1), 5);
  EXPECT_EQ(Prefs::GetInt("n_Doubloon_count", -1), 40);
}
