// A new player's first two days on the shipped stage, by touch alone: the deck's coins at the
// mooring, the first voyage (a look from the crow's nest, the island's coins, goods and treasure,
// back aboard), home to buy the fishing spot, the galley and the two deck cannons on their pads, out
// again on day 2 to fish, to plunder the port-side island, to fight the raider sloop that comes
// alongside (the cannon loaded and fired, the swivel manned) and claim her treasure, and to plunder
// the next island, and home to sell the goods at the stall. Every step is a finger on the screen; what
// each step earns is checked as it lands, so the loop a player follows is known to close. The fingers
// are recorded as they go; with BROADSIDE_KEEP_RECORDING=FILE the recording is kept there, which is
// how the README's demo of these days is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/input/FingerRecording.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Graphic.h"
#include "game/activities/DivePointController.h"
#include "game/activities/TreasureCrossController.h"
#include "game/economy/BaseCollectable.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/TradeAreaController.h"
#include "game/economy/TradeGoodsController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/VoyageManager.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/game/BattleSteps.h"

using namespace engine;
using namespace game;
using Resource = ResourceController::ResourceType;

namespace {

class FirstTwoDaysTest : public gametest::BattleFixture {
 protected:
  static int Count(Resource type) { return ResourceManager::instance->GetController(type)->GetResource(); }
  static PlayerController& Captain() { return *PlayerController::instance; }
  static PlayerInteractionHandler& Handler() { return *PlayerInteractionHandler::instance; }
  // Taps `element` once a press on it would act.
  void TapWhenReady(const GameObject& element, double seconds = 4) {
    ASSERT_TRUE(StepUntil([&] { return bool(testtouch::Finger::Enabled(element)); }, seconds))
        << testtouch::Finger::Enabled(element).message();
    Tap(element);
  }
  void TapPromptWhenReady(Kind kind) {
    ASSERT_TRUE(StepUntil([&] { return Prompt(kind).isShown; }, 3)) << EnumName(kind);
    TapWhenReady(Prompt(kind).button->gameObject());
  }
  bool WalkToPrompt(const Vec3& at, Kind kind) {
    return WalkToward(at, 0.2f, 20, [&] { return Prompt(kind).isShown; });
  }
  PlunderVoyage& Island() { return *PlayerShipManager::instance->activePlunder; }
  DivePointController& DivePoint(bool fromSea) {
    const bool left = Island().hasIslandOnLeft;
    const char* name = fromSea ? (left ? "ClimbPort" : "ClimbStarboard") : (left ? "DivePort" : "DiveStarboard");
    return *Ship().Find(name)->gameObject().GetComponent<DivePointController>();
  }
  UpgradeAreaController& Pad(const char* spot) {
    return *Ship().Find(std::string(spot) + "/UpgradeArea")->gameObject().GetComponent<UpgradeAreaController>();
  }

  // Moored and the preview shot over: the game camera is the player's again.
  void Moor() {
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(3.5, kDt);
  }
  void SailOut() {
    TapSail();
    ASSERT_TRUE(StepUntil(State::Voyaging, 5));
    engine.RunFor(0.5, kDt);
  }
  // Up the rope, a tap on the first crate that floats into view, and down again.
  void Lookout() {
    ASSERT_TRUE(WalkToPrompt(Ship().Find("CrowNest")->position(), Kind::Viewing));
    TapPromptWhenReady(Kind::Viewing);
    ASSERT_TRUE(Handler().BirdViewing);
    NestCollectibleGoods* crate = nullptr;
    ASSERT_TRUE(StepUntil(
        [&] {
          crate = CollectibleSpawner::instance->GetComponentInChildren<NestCollectibleGoods>();
          return crate != nullptr;
        },
        6));
    engine.RunFor(1.0, kDt);
    const int goods = Count(Resource::TradeGoods);
    const Vec3 seen = Camera::main()->WorldToScreenPoint(crate->transform().position());
    ASSERT_GT(seen.z, 0);
    finger.Tap(Vec2(seen));
    engine.RunFor(1.5, kDt);
    EXPECT_GT(Count(Resource::TradeGoods), goods) << "the crate tapped from the nest";
    TapPromptWhenReady(Kind::Landing);
    ASSERT_TRUE(StepUntil([] { return !Handler().BirdViewing; }, 4));
    engine.RunFor(1.0, kDt);
  }
  // Over the side, every coin and lot of goods, the treasure, and back aboard.
  void Plunder(int claim) {
    ASSERT_TRUE(StepUntil(State::Plundering, 120));
    engine.RunFor(2.0, kDt);
    ASSERT_TRUE(WalkToPrompt(DivePoint(false).transform().position(), Kind::Dive));
    TapPromptWhenReady(Kind::Dive);
    ASSERT_TRUE(StepUntil([] { return Captain().onPlunder; }, 2));
    engine.RunFor(1.5, kDt);

    const Transform& holder = Island().clonedHolder->transform();
    const int before = Count(Resource::Doubloon);
    // Everything lying on the island, found before walking: a lot passed on the way is picked up then.
    int coins = 0;
    std::vector<Ref<BaseCollectable>> finds;
    for (int i = 1; i <= 5; ++i) {
      auto* coin = holder.Find("Coin" + std::to_string(i))->gameObject().GetComponent<DoubloonController>();
      coins += coin->amount;
      finds.emplace_back(coin);
    }
    for (int i = 1; i <= 2; ++i)
      finds.emplace_back(holder.Find("Goods" + std::to_string(i))->gameObject().GetComponent<TradeGoodsController>());
    for (const Ref<BaseCollectable>& find : finds) {
      if (!find || find->isCollected) continue;
      const Vec3 at = find->transform().position();
      EXPECT_TRUE(WalkToward(at, 0.3f, 20, [&] { return !find || find->isCollected; })) << at.x << ", " << at.z;
    }
    engine.RunFor(1.5, kDt);
    EXPECT_EQ(Count(Resource::Doubloon), before + coins) << "every coin of the island";

    auto* cross = holder.Find("TreasureCross")->gameObject().GetComponent<TreasureCrossController>();
    ASSERT_TRUE(WalkToPrompt(cross->transform().position(), Kind::Dig));
    TapPromptWhenReady(Kind::Dig);
    ASSERT_TRUE(StepUntil([&] { return cross->chestSpawned; }, 6));
    TapWhenReady(cross->regularClaimButton->gameObject());
    engine.RunFor(4.0, kDt);
    EXPECT_EQ(Count(Resource::Doubloon), before + coins + claim) << "the treasure";

    ASSERT_TRUE(WalkToPrompt(DivePoint(true).transform().position(), Kind::Dive));
    TapPromptWhenReady(Kind::Dive);
    ASSERT_TRUE(StepUntil([] { return !Captain().onPlunder; }, 3)) << "back aboard";
    engine.RunFor(1.0, kDt);
    TapSail();
    ASSERT_TRUE(StepUntil(State::Voyaging, 3));
  }
};

}  // namespace

TEST_F(FirstTwoDaysTest, ANewPlayersFirstTwoDaysByTouchCloseTheLoop) {
  const std::filesystem::path recording =
      std::filesystem::temp_directory_path() / ("broadside_first_days_" + std::to_string(::getpid()) + ".txt");
  InputModule::Current().SetRecorder(FingerRecorder::Open(recording.string()));
  Launch();

  // Day 1 at the mooring: the three coins lying on deck.
  Moor();
  for (const char* name : {"DeckCoin2", "DeckCoin1", "DeckCoin3"}) {
    const Ref<DoubloonController> coin(Ship().Find(name)->gameObject().GetComponent<DoubloonController>());
    EXPECT_TRUE(WalkToward(coin->transform().position(), 0.3f, 20, [&] { return !coin || coin->isCollected; })) << name;
  }
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(Count(Resource::Doubloon), 15);

  // The first voyage: the crow's nest on the way out, then Cove Island.
  SailOut();
  Lookout();
  Plunder(125);
  ASSERT_TRUE(StepUntilMoored()) << "home at the end of day 1";
  EXPECT_EQ(VoyageManager::instance->GetDay(), 2);
  engine.RunFor(3.5, kDt);

  // Day 2 at the mooring: the fishing spot's, the galley's and the two deck cannons' pads.
  const int doubloons = Count(Resource::Doubloon);
  ASSERT_GE(doubloons, 180) << "a first day pays for both spots and both cannons";
  UpgradeAreaController& fishingPad = Pad("FishingSpot");
  ASSERT_TRUE(WalkTo(fishingPad.transform().position(), 0.3f));
  ASSERT_TRUE(StepUntil([&] { return fishingPad.GetLevel() == 1; }, 10)) << "paid by standing on the pad";
  UpgradeAreaController& galleyPad = Pad("CookingSpot");
  ASSERT_TRUE(WalkTo(galleyPad.transform().position(), 0.3f));
  ASSERT_TRUE(StepUntil([&] { return galleyPad.GetLevel() == 1; }, 12));
  ASSERT_NO_FATAL_FAILURE(BuyDeckGun("CannonPort"));
  ASSERT_NO_FATAL_FAILURE(BuyDeckGun("CannonStarboard"));
  engine.RunFor(2.0, kDt);
  EXPECT_LE(Count(Resource::Doubloon), doubloons - 180);
  // Day 2 under way: a spell of fishing, then the port-side Reef Island and Turtle Island.
  SailOut();
  ASSERT_TRUE(WalkToPrompt(Ship().Find("FishingSpot")->position(), Kind::Fishing));
  TapPromptWhenReady(Kind::Fishing);
  ASSERT_TRUE(Handler().fishing);
  const int beforeFishing = Count(Resource::TradeGoods);
  engine.RunFor(4.0, kDt);
  EXPECT_GT(Count(Resource::TradeGoods), beforeFishing) << "a catch";
  finger.Tap(JoystickSpot());  // a touch ends the bout
  EXPECT_FALSE(Handler().fishing);
  Plunder(125);
  // The raider comes alongside to starboard: fought by touch, sunk, her treasure claimed plainly.
  ASSERT_TRUE(StepUntil(State::ShipBattle, 60)) << "the raider sloop stops the ship";
  EXPECT_EQ(Battle().gameObject().name, "RaiderSloop");
  const int beforeBattle = Count(Resource::Doubloon);
  const double took = FightToVictory(60);
  ASSERT_TRUE(Battle().dead) << "sunk by a new player's touches in a minute";
  RecordProperty("seconds_to_win", std::to_string(took));
  ASSERT_NO_FATAL_FAILURE(ClaimPlainly());
  EXPECT_GE(Count(Resource::Doubloon), beforeBattle + Battle().treasure) << "her treasure, and a doubloon a hit";
  EXPECT_EQ(store.GetInt("n_Doubloon_count", -1), Count(Resource::Doubloon)) << "stored as the counter shows";
  EXPECT_EQ(Object("Canvas/HudCounters/DoubloonCounter/Count").GetComponent<ui::Text>()->text,
            std::to_string(Count(Resource::Doubloon)));
  ASSERT_TRUE(finger.StepUntilPressable(Object("Canvas/SailButton"), 2.0)) << "SET SAIL again";
  SailOut();
  Plunder(125);  // and Turtle Island to starboard
  ASSERT_TRUE(StepUntilMoored()) << "home at the end of day 2";
  EXPECT_EQ(VoyageManager::instance->GetDay(), 3);
  engine.RunFor(3.5, kDt);

  // Day 3 at the mooring: the goods of two days to the stall.
  const auto* stall =
      HarborManager::instance->transform().Find("TradeArea")->gameObject().GetComponent<TradeAreaController>();
  const int goods = Count(Resource::TradeGoods);
  ASSERT_GE(goods, 10) << "the crate, the islands' goods and the catch";
  const int beforeSale = Count(Resource::Doubloon);
  TapWhenReady(stall->button->gameObject());
  engine.RunFor(2.0, kDt);
  EXPECT_EQ(Count(Resource::TradeGoods), goods - 10);
  EXPECT_EQ(Count(Resource::Doubloon), beforeSale + 20);
  InputModule::Current().SetRecorder(nullptr);
  if (const char* keep = std::getenv("BROADSIDE_KEEP_RECORDING"))
    std::filesystem::copy_file(recording, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(recording);
}
