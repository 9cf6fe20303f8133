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
  if (view.fishingBought && view.galleyBought)
    return view.bouts % 2 == 1 ? VoyageGoal::Cook : VoyageGoal::Fish;
  if (view.galleyBought) return VoyageGoal::Cook;
  if (view.fishingBought) return VoyageGoal::Fish;
  return VoyageGoal::Lookout;
}

}  // namespace game::bot
