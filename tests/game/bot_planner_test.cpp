// The bot's planner on small fixtures: which pad it buys at, what it does at the mooring and under way.
#include <gtest/gtest.h>

#include <vector>

#include "game/bot/BotPlanner.h"

using namespace game::bot;

namespace {

// Hand-made views go into the planner's decision functions and the returned pad index or goal is
// compared, with no engine or scene involved. Upgrade and battle choices are tables in which each
// row stands alone. The harbor and voyage tests instead change one view step by step, so every
// expectation there depends on the assignments before it, and moving a line changes what is
// tested.
struct UpgradeCase {
  const char* name;
  std::vector<PadOffer> pads;
  int doubloons;
  // Zero-based index into pads, so the order of a row's pads matters.
  int chosen;  // -1: nothing
};

// The test framework finds this by argument lookup, so it must stay in the namespace of
// UpgradeCase; failures then show the row's name instead of raw bytes.
void PrintTo(const UpgradeCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooseUpgradeTest : public ::testing::TestWithParam<UpgradeCase> {};

// With 150 doubloons, income pads owing 100 and 40 give index 1. With 30, the income pad at 40 is
// out of reach, so the pad at 20 without income is taken.
TEST_P(ChooseUpgradeTest, PicksTheCheapestAffordableIncomeFirst) {
  const UpgradeCase& c = GetParam();
  EXPECT_EQ(ChooseUpgrade(c.pads, c.doubloons), c.chosen);
}

// owed, income, on sale
const UpgradeCase kUpgradeCases[] = {
    {"TheCheaperOfTwoIncomePads", {{100, true, true}, {40, true, true}}, 150, 1},
    {"IncomeBeforeACheaperPadWithout", {{20, false, true}, {40, true, true}, {100, true, true}}, 150, 1},
    {"ThenTheRestWhenNoIncomeIsAffordable", {{20, false, true}, {40, true, true}}, 30, 0},
    {"TheCheapestOfTheRest", {{60, false, true}, {25, false, true}}, 100, 1},
    {"NothingAffordable", {{40, true, true}, {100, true, true}}, 39, -1},
    {"ExactlyEnoughIsAffordable", {{40, true, true}}, 40, 0},
    {"WhatIsNotOnSaleIsPassedOver", {{10, true, false}, {90, true, true}}, 100, 1},
    {"NoPads", {}, 500, -1},
    {"APartPaidPadCountsWhatIsStillOwed", {{100, true, true}, {15, true, true}}, 20, 1},
};

// Row names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Pads, ChooseUpgradeTest, ::testing::ValuesIn(kUpgradeCases),
                         [](const ::testing::TestParamInfo<UpgradeCase>& p) { return p.param.name; });

TEST(PlanHarborTest, PicksUpThenSellsThenBuysThenSailsToEarn) {
  const std::vector<PadOffer> pads{{100, true, true}, {40, true, true}};
  HarborView view;
  view.pads = pads;
  view.goodsPerSale = 10;
  view.canSell = true;

  // Finds, two whole lots of goods and money for either pad are all present at once, so this shows
  // which comes first.
  view.deckFinds = 2;
  view.goods = 25;
  view.doubloons = 200;
  EXPECT_EQ(PlanHarbor(view).goal, HarborGoal::PickUpFinds) << "what lies on deck first";

  // 25 goods make two lots of 10, and selling wins even though 200 doubloons already pay for both
  // pads.
  view.deckFinds = 0;
  EXPECT_EQ(PlanHarbor(view).goal, HarborGoal::Sell) << "whole lots of goods become doubloons before buying";

  // One short of a lot of 10, so there is nothing to sell and buying gets its turn.
  view.goods = 9;
  const HarborPlan buy = PlanHarbor(view);
  EXPECT_EQ(buy.goal, HarborGoal::Buy);
  EXPECT_EQ(buy.pad, 1) << "the cheaper income pad";

  // One short of the cheaper pad at 40, with the 9 goods still below a lot.
  view.doubloons = 39;
  EXPECT_EQ(PlanHarbor(view).goal, HarborGoal::SetSail) << "nothing affordable: go and earn";

  // Three full lots, but the purse still holds 39, so neither selling nor buying is open.
  view.goods = 30;
  view.canSell = false;
  EXPECT_EQ(PlanHarbor(view).goal, HarborGoal::SetSail) << "a stall that refuses the sale is not waited at";
}

TEST(PlanVoyageTest, TheCrowsNestFirstThenTheBoughtSpotsByTurns) {
  VoyageView view;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Lookout);
  view.lookedOutToday = true;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Lookout) << "with nothing bought the nest is the only work";
  view.fishingBought = true;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Fish);
  view.galleyBought = true;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Fish) << "fishing first";
  // Both spots stay bought; only the count of bouts moves the choice from fishing to cooking.
  view.bouts = 1;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Cook) << "then the galley's turn";
  // With fishing gone the galley is chosen at two bouts as well, so turns pass only between bought
  // spots.
  view.fishingBought = false;
  view.bouts = 2;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Cook);
  // Outranks the galley and the bout count left over from the steps above.
  view.lookedOutToday = false;
  EXPECT_EQ(PlanVoyage(view), VoyageGoal::Lookout) << "a new voyage looks out first";
}

}  // namespace

namespace {

struct BattleCase {
  const char* name;
  BattleView view;
  BattleGoal goal;
};

void PrintTo(const BattleCase& c, std::ostream* os) {
  *os << c.name;
}

// Each row states only what differs from a default view with balls to fetch. The change is a plain
// function pointer, so the lambdas passed in cannot capture anything.
BattleView Fight(void (*change)(BattleView&)) {
  BattleView v;
  v.ballsToFetch = true;
  change(v);
  return v;
}

class PlanBattleTest : public ::testing::TestWithParam<BattleCase> {};

TEST_P(PlanBattleTest, FightsAsAnAveragePlayer) {
  const BattleCase& c = GetParam();
  EXPECT_EQ(PlanBattle(c.view), c.goal);
}

const BattleCase kBattleCases[] = {
    {"TheTreasureIsClaimedBeforeAnythingElse", Fight([](BattleView& v) {
       // A loaded battery and a manned swivel cannon would both give other goals; victory
       // overrides them.
       v.victoryShown = true;
       v.loadedCannons = 2;
       v.manning = true;
     }),
     BattleGoal::Claim},
    {"ASunkShipRestarts", Fight([](BattleView& v) {
       v.failShown = true;
       v.exposedSpots = 3;
     }),
     BattleGoal::Restart},
    {"AtTheSwivelCannonHeStaysWhileItHasBalls", Fight([](BattleView& v) {
       // A loaded cannon elsewhere does not draw him away while 2 balls remain.
       v.manning = true;
       v.swivelBalls = 2;
       v.loadedCannons = 1;
     }),
     BattleGoal::Wait},
    {"AndLeavesItEmpty", Fight([](BattleView& v) {
       v.manning = true;
       v.swivelBalls = 0;
     }),
     BattleGoal::Leave},
    {"AHurtShipIsMendedFirst", Fight([](BattleView& v) {
       // Half health puts mending ahead of two loaded cannons; the next row also has an exposed
       // spot but leaves health at its default, and there firing comes first.
       v.exposedSpots = 1;
       v.shipHealth = 0.5f;
       v.loadedCannons = 2;
     }),
     BattleGoal::Repair},
    {"ALoadedCannonIsFired", Fight([](BattleView& v) {
       v.loadedCannons = 1;
       v.exposedSpots = 1;
     }),
     BattleGoal::Fire},
    {"TheSwivelCannonWhenOffered", Fight([](BattleView& v) {
       // He already carries a ball and two cannons are empty, yet manning comes before loading.
       v.swivelOffered = true;
       v.swivelBalls = 4;
       v.emptyCannons = 2;
       v.carried = 1;
     }),
     BattleGoal::Man},
    {"NotBeforeTheEnemyFires", Fight([](BattleView& v) {
       // Four balls in the swivel cannon are not enough by themselves; it must also be offered.
       v.swivelOffered = false;
       v.swivelBalls = 4;
     }),
     BattleGoal::Wait},
    {"CarriedBallsLoadAnEmptyCannon", Fight([](BattleView& v) {
       v.carried = 2;
       v.emptyCannons = 1;
     }),
     BattleGoal::Load},
    {"ScratchesAreMendedWhenThereIsNothingToLoad", Fight([](BattleView& v) {
       // The carried ball has no empty cannon and no magazine room set for it, so mending is what
       // remains.
       v.exposedSpots = 2;
       v.carried = 1;
     }),
     BattleGoal::Repair},
    {"SpareBallsFillTheMagazine", Fight([](BattleView& v) {
       v.carried = 1;
       v.swivelRoom = 3;
     }),
     BattleGoal::Fill},
    {"EmptyHandsFetchForAnEmptyCannon", Fight([](BattleView& v) { v.emptyCannons = 1; }), BattleGoal::Fetch},
    {"OrForTheMagazine", Fight([](BattleView& v) { v.swivelRoom = 2; }), BattleGoal::Fetch},
    {"NoPileNoFetching", Fight([](BattleView& v) {
       // Two empty cannons would call for fetching, but Fight's default pile is taken away here.
       v.ballsToFetch = false;
       v.emptyCannons = 2;
     }),
     BattleGoal::Wait},
    {"NothingToDo", Fight([](BattleView&) {}), BattleGoal::Wait},
};

INSTANTIATE_TEST_SUITE_P(Battles, PlanBattleTest, ::testing::ValuesIn(kBattleCases),
                         [](const ::testing::TestParamInfo<BattleCase>& p) { return p.param.name; });

}  // namespace
