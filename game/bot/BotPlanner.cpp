/*
 * Picks goals by fixed priority: each planner tests its snapshot from the most pressing case down
 * and returns at the first that holds, so the order of the tests is the policy. Nothing is kept
 * between calls. The harbor plan relies on the pad choice; the other two stand alone.
 */
#include "game/bot/BotPlanner.h"

namespace game::bot {

int ChooseUpgrade(std::span<const PadOffer> pads, int doubloons) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(pads.size()); ++i) {
    const PadOffer& p = pads[static_cast<size_t>(i)];
    if (!p.onSale || p.owed > doubloons) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const PadOffer& b = pads[static_cast<size_t>(best)];
    // Price decides only between pads of the same kind: an income pad owing 300 replaces a plain
    // one owing 100. On equal terms the earlier pad stays.
    if (p.income != b.income ? p.income : p.owed < b.owed) best = i;
  }
  return best;
}

HarborPlan PlanHarbor(const HarborView& view) {
  if (view.deckFinds > 0) return {HarborGoal::PickUpFinds};
  if (view.goodsPerSale > 0 && view.goods >= view.goodsPerSale && view.canSell) return {HarborGoal::Sell};
  if (const int pad = ChooseUpgrade(view.pads, view.doubloons); pad >= 0) return {HarborGoal::Buy, pad};
  return {HarborGoal::SetSail};
}

VoyageGoal PlanVoyage(const VoyageView& view) {
  if (!view.lookedOutToday) return VoyageGoal::Lookout;
  // With both spots bought the count's parity takes turns: bout 0 fishes, bout 1 cooks.
  if (view.fishingBought && view.galleyBought)
    return view.bouts % 2 == 1 ? VoyageGoal::Cook : VoyageGoal::Fish;
  if (view.galleyBought) return VoyageGoal::Cook;
  if (view.fishingBought) return VoyageGoal::Fish;
  return VoyageGoal::Lookout;
}

BattleGoal PlanBattle(const BattleView& view) {
  // Below this share of her hit points the ship comes before the guns.
  constexpr float kHurt = 0.6f;
  if (view.victoryShown) return BattleGoal::Claim;
  if (view.failShown) return BattleGoal::Restart;
  if (view.manning) return view.swivelBalls > 0 ? BattleGoal::Wait : BattleGoal::Leave;
  if (view.exposedSpots > 0 && view.shipHealth < kHurt) return BattleGoal::Repair;
  if (view.loadedCannons > 0) return BattleGoal::Fire;
  if (view.swivelOffered && view.swivelBalls > 0) return BattleGoal::Man;
  if (view.carried > 0 && view.emptyCannons > 0) return BattleGoal::Load;
  // Damage on a ship at 0.6 or better waits until here, behind firing, manning and loading.
  if (view.exposedSpots > 0) return BattleGoal::Repair;
  if (view.carried > 0 && view.swivelRoom > 0) return BattleGoal::Fill;
  if (view.ballsToFetch && (view.emptyCannons > 0 || view.swivelRoom > 0)) return BattleGoal::Fetch;
  return BattleGoal::Wait;
}

}  // namespace game::bot
