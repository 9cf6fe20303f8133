// BotPlanner: the bot's choice of what to do next, from a read-only snapshot of the game. Plain data
// in, a goal out, so each choice can be checked on a small fixture.
#pragma once

#include <span>

namespace game::bot {

// One pad on deck that sells something.
struct PadOffer {
  int owed = 0;         // doubloons still owed for the level on sale
  bool income = false;  // what it sells earns (the fishing spot, the galley)
  bool onSale = false;  // shown, and not every level bought
};

// What the bot sees at its mooring.
struct HarborView {
  int doubloons = 0;
  int goods = 0;
  int goodsPerSale = 0;  // the stall's lot; 0 when there is no stall
  bool canSell = false;  // the stall's button can be pressed
  int deckFinds = 0;     // coins and goods still lying on deck
  std::span<const PadOffer> pads;
};

enum class HarborGoal { PickUpFinds, Sell, Buy, SetSail };
struct HarborPlan {
  HarborGoal goal = HarborGoal::SetSail;
  int pad = -1;  // with Buy: the pad to stand on
};

// The pad to buy at next: the cheapest affordable one that adds income, else the cheapest affordable
// one; -1 when nothing on sale is affordable.
int ChooseUpgrade(std::span<const PadOffer> pads, int doubloons);
// At the mooring: pick up what lies on deck, sell whole lots of goods, buy what the doubloons
// afford, and otherwise sail out to earn more.
HarborPlan PlanHarbor(const HarborView& view);

// What the bot sees under way, between islands.
struct VoyageView {
  bool fishingBought = false;
  bool galleyBought = false;
  bool lookedOutToday = false;
  int bouts = 0;  // spells of fishing and cooking begun this voyage
};

enum class VoyageGoal { Lookout, Fish, Cook };
// Under way: one look from the crow's nest a voyage, then the bought spots by turns (fishing first);
// with nothing bought the crow's nest is the only work there is.
VoyageGoal PlanVoyage(const VoyageView& view);

// What the bot sees in a sea battle.
struct BattleView {
  bool victoryShown = false;   // the treasure waits on the victory panel
  bool failShown = false;      // the ship has sunk
  int loadedCannons = 0;       // opened deck cannons on the enemy's side, loaded and free
  int emptyCannons = 0;        // opened deck cannons on the enemy's side waiting for a ball
  int carried = 0;             // cannonballs in the captain's arms
  bool ballsToFetch = false;   // a pile to take balls from
  bool swivelOffered = false;  // the swivel cannon can be taken (the enemy has opened fire)
  int swivelBalls = 0;         // balls in its magazine
  int swivelRoom = 0;          // room left in its magazine
  bool manning = false;        // the captain is at the swivel cannon
  int exposedSpots = 0;        // damaged spots of the deck he can reach
  float shipHealth = 1;        // the ship's hit points, 0 to 1
};

enum class BattleGoal { Claim, Restart, Fire, Man, Leave, Repair, Load, Fill, Fetch, Wait };
// As an average player fights: claims or restarts first, fires a loaded cannon, mans the swivel cannon
// while it has balls, mends the ship when she is hurt, loads what is empty with the balls he carries,
// fetches more, and otherwise keeps the swivel cannon's magazine full.
BattleGoal PlanBattle(const BattleView& view);

}  // namespace game::bot
