/*
 * Plays the game by itself: it reads the game's managers and controllers, picks a task and works
 * it off with walks and taps on the screen, while keeping a ledger by day. OnPhase runs Think at
 * the end of a frame; Think books what changed, checks for headway, then lets Plan choose a task
 * and RunTask pass it to the harbour, voyage, island or battle runner. Tasks are small state
 * machines over the shared task_, step_, stepStart_ and waitUntil_, which Begin, NextStep and
 * EndTask set. Configure has to come first, since OnPhase does nothing without engine_.
 */
#include "game/bot/PlayerBot.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/ui/Selectable.h"
#include "game/activities/CookingController.h"
#include "game/activities/FishingController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/TreasureCrossController.h"
#include "game/bot/ButtonFinder.h"
#include "game/combat/BaseRepairTarget.h"
#include "game/combat/CannonController.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/CannonShootingController.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/GameManager.h"
#include "game/economy/BaseCollectable.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/StorageBallSource.h"
#include "game/economy/TradeAreaController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/player/StackController.h"
#include "game/screens/CanvasManager.h"
#include "game/screens/VictoryCanvasManager.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/SailAreaController.h"
#include "game/ship/VoyageManager.h"
#include "game/upgrades/UpgradeAreaController.h"

namespace game::bot {
namespace {

using Kind = InteractionCanvasManager::InteractionType;
using ShipState = PlayerShipManager::ShipMovementState;
using Resource = ResourceController::ResourceType;

// Room for a day's frames at 64 a second and a long day; the worst and the median need them all.
constexpr size_t kFrameCostReserve = 64 * 600;
// How long after a tap its gain may still be landing (the flight to the counter).
constexpr double kLandingSeconds = 3.0;
// How long the moored ship shows off her sails before the camera is the player's again.
constexpr double kMooringSettle = 3.5;

// Gives 0 both for an empty counter and for a missing manager or controller, so a caller who must
// tell them apart checks ResourceManager::instance first, as Account does.
int Count(Resource type) {
  const ResourceManager* manager = ResourceManager::instance.Get();
  const ResourceController* counter = manager ? manager->GetController(type) : nullptr;
  return counter ? counter->GetResource() : 0;
}

const InteractionCanvasController* Prompt(Kind kind) {
  const InteractionCanvasManager* manager = InteractionCanvasManager::instance.Get();
  return manager ? manager->GetInteraction(kind) : nullptr;
}

// Read from the steady clock, which does not jump when the system time is set, so the difference
// of two readings is a true duration.
int64_t WallNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Returns false when Configure could not open the report file, because that sets finished_ and the
// bot would then sit idle in OnPhase.
bool InstallBot(engine::Engine& engine, const BotOptions& options) {
  PlayerBot& bot = engine.Module<PlayerBot>();
  bot.Configure(options);
  return !bot.finished();
}

void PlayerBot::Configure(const BotOptions& options) {
  engine_ = &engine::Engine::Current();
  options_ = options;
  random_ = BotRandom(options.seed);
  stuck_ = StuckDetector(options.patience);
  // Reserved once, up front: OnPhase takes the capacity as its limit, so recording a frame does
  // not allocate in the middle of the timing it measures.
  frameCosts_.reserve(kFrameCostReserve);
  if (!options.reportPath.empty() && !report_.Open(options.reportPath)) finished_ = true;
}

// Drops what pointed into the old scene and whatever the bot was in the middle of. The ledger, the
// day and the earned and spent totals stay, so a reload does not break up the day's book. Emptying
// padsShip_ makes FindShipParts search the next ship afresh.
void PlayerBot::OnSceneUnloaded() {
  walker_ = BotWalker();
  finger_ = BotFingers();
  task_ = Task::None;
  pads_.clear();
  padsShip_ = {};
  parts_ = {};
  finds_.clear();
  battleGoal_ = BattleGoal::Wait;
  victoryCounted_ = defeatCounted_ = false;
}

void PlayerBot::OnPhase(engine::FramePhase phase) {
  if (!engine_ || finished_) return;
  // Costs are taken at Input and decisions at EndOfFrame, so the span from one Input to the next
  // also holds the bot's own thinking time.
  if (phase == engine::FramePhase::Input) {
    // The frame's cost, wall clock, from one frame's start to the next: a figure for the report only.
    const int64_t t = WallNanoseconds();
    // A lastFrameStartNs_ of 0 means there is no earlier frame to measure from. Once the reserved
    // room is full, further frames of that day go unrecorded. Nanoseconds divided by 1000 give
    // microseconds.
    if (lastFrameStartNs_ && frameCosts_.size() < frameCosts_.capacity())
      frameCosts_.push_back(static_cast<double>(t - lastFrameStartNs_) / 1000.0);
    lastFrameStartNs_ = t;
  }
  // Decided at the end of a frame, as the player sees it; the fingers land on the next.
  if (phase == engine::FramePhase::EndOfFrame) Think();
}

double PlayerBot::Hesitation(double lo, double hi) {
  // Draws from the seeded random_, so adding, dropping or reordering a call shifts the values that
  // later calls receive.
  return random_.Range(lo, hi);
}

// Account and WatchForStuck come before the waits, so gains are booked and headway is judged even
// while the bot hesitates. Either of them can finish the run, hence the check after each.
void PlayerBot::Think() {
  // The first call has no earlier time to subtract, so it counts 0 seconds instead of the engine's
  // whole running time.
  const double dt = now_ > 0 ? engine_->time().time - now_ : 0;
  now_ = engine_->time().time;
  Account(dt);
  if (finished_) return;
  WatchForStuck();
  if (finished_) return;
  if (finger_.Pump()) return;  // a tap's lift takes this frame's event
  // Holds back planning and task steps alike. A task that Plan begins below still gets its first
  // run in the same frame; the wait applies from the next one.
  if (now_ < waitUntil_) return;
  if (task_ == Task::None) Plan();
  if (task_ != Task::None) RunTask();
}

// The day book: each change of a counter put down to what the bot was doing as it landed.
void PlayerBot::Account(double dt) {
  const GameManager* session = GameManager::instance.Get();
  const PlayerController* captain = PlayerController::instance.Get();
  const PlayerInteractionHandler* hands = PlayerInteractionHandler::instance.Get();
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const bool onIsland = captain && captain->onPlunder;
  const bool lookingOut = hands && hands->BirdViewing;
  const bool fishing = hands && hands->fishing, cooking = hands && hands->Cooking;
  const bool moored = ship && (ship->movementState == ShipState::IdleAtHarbor ||
                               ship->movementState == ShipState::EnteringHarbor);

  const bool battling = ship && ship->movementState == ShipState::ShipBattle;
  // The tests run from the strongest claim to the weakest and the first match takes the time, so
  // dt goes to a single activity and the seconds add up to the time played. A moored ship with her
  // captain fishing counts as Fishing, not Harbor.
  Activity activity = Activity::Sailing;
  if (!session || !session->isLevelActive)
    activity = Activity::Title;
  else if (battling)
    activity = Activity::Battle;
  else if (onIsland)
    activity = Activity::Island;
  else if (lookingOut)
    activity = Activity::Lookout;
  else if (fishing)
    activity = Activity::Fishing;
  else if (cooking)
    activity = Activity::Cooking;
  else if (moored)
    activity = Activity::Harbor;
  ledger_.seconds[static_cast<size_t>(activity)] += dt;
  // A gain lands a moment after what earned it (it flies to the counter first).
  if (fishing) fishingUntil_ = now_ + kLandingSeconds;
  // The window is pushed forward for as long as the activity lasts and so closes three seconds
  // after it ends: cooking that stops at 100.0 still claims goods landing before 103.0.
  if (cooking) cookingUntil_ = now_ + kLandingSeconds;
  if (onIsland) islandUntil_ = now_ + kLandingSeconds;
  if (task_ == Task::PickUp) deckUntil_ = now_ + kLandingSeconds;
  if (battling) battleUntil_ = now_ + kLandingSeconds;
  // A battle is counted as the player sees it end: the victory panel up, or the ship gone down.
  const VictoryCanvasManager* victory = VictoryCanvasManager::instance.Get();
  const bool won = victory && victory->IsOpen();
  // Counted on the change from closed to open. Without victoryCounted_ the panel would add a win
  // for every frame it stays up; once it closes, the flag drops and the next battle can count.
  if (won && !victoryCounted_) ++ledger_.battlesWon;
  victoryCounted_ = won;
  const PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
  const bool sunk = health && health->dead;
  if (sunk && !defeatCounted_) ++ledger_.battlesLost;
  // Keeps the day's minimum as a fraction of full health. The clamp stops a final hit that takes
  // health below zero from giving a negative share, and the maxHealth test avoids dividing by
  // zero.
  if (battling && health && health->maxHealth > 0)
    ledger_.lowestShipHealth =
        std::min(ledger_.lowestShipHealth, std::max(0.0f, health->currentHealth / health->maxHealth));
  defeatCounted_ = sunk;

  // Without a manager Count would answer 0 and the whole purse would look spent, so the readings
  // are left as they were until it is back.
  if (ResourceManager::instance) {
    const int doubloons = Count(Resource::Doubloon), goods = Count(Resource::TradeGoods);
    // A negative doubloons_ stands for no reading yet. The first look only stores the balance, so
    // what the player starts with is not booked as earned.
    if (doubloons_ >= 0 && doubloons != doubloons_) {
      const int d = doubloons - doubloons_;
      if (d > 0) {
        // Several windows can be open at once, so the narrower cause is asked first: a chest
        // claimed on the island has both the treasure and the island window open, and goes to
        // Treasure.
        Source s = Source::Other;
        if (now_ < treasureUntil_)
          s = Source::Treasure;
        else if (now_ < battleUntil_)
          s = Source::Battle;
        else if (now_ < sellingUntil_)
          s = Source::Stall;
        else if (now_ < islandUntil_)
          s = Source::Island;
        else if (now_ < deckUntil_)
          s = Source::Deck;
        ledger_.doubloonsEarned[static_cast<size_t>(s)] += d;
        earned_ += d;
      } else {
        (now_ < buyingUntil_ ? ledger_.doubloonsSpentOnPads : ledger_.otherSpent) -= d;
        // Here d is negative, so subtracting it adds: a fall from 50 to 42 gives d = -8 and spent_
        // grows by 8.
        spent_ -= d;
      }
    }
    // A sale moves both counters inside the one sellingUntil_ window: the doubloons above are
    // booked as Stall, and the goods here as spent at the stall.
    if (goods_ >= 0 && goods != goods_) {
      const int d = goods - goods_;
      if (d > 0) {
        Source s = Source::Other;
        if (now_ < islandUntil_)
          s = Source::Island;
        else if (lookingOut || now_ < lookoutUntil_)
          s = Source::Lookout;
        else if (now_ < fishingUntil_)
          s = Source::Fishing;
        else if (now_ < cookingUntil_)
          s = Source::Cooking;
        ledger_.goodsEarned[static_cast<size_t>(s)] += d;
        earned_ += d;
      } else {
        (now_ < sellingUntil_ ? ledger_.goodsSpentAtStall : ledger_.otherSpent) -= d;
        // As with the doubloons, taking away a negative d makes spent_ grow. Both currencies run
        // into the same two totals, which serve WatchForStuck as signs of headway.
        spent_ -= d;
      }
    }
    doubloons_ = doubloons;
    goods_ = goods;
  }

  // FindShipParts stores the level a pad had when found, so upgrades owned before that are not
  // reported as bought. A rise of two levels between two looks enters the name once.
  for (Pad& pad : pads_)
    if (const UpgradeAreaController* area = pad.area.Get(); area && area->GetLevel() > pad.level) {
      pad.level = area->GetLevel();
      ledger_.bought.push_back(pad.name);
    }

  // Comes last, so whatever landed this frame is in the old day's ledger before EndDay closes it.
  // A day_ of 0 means no day has been seen yet, and the first one is taken over without closing
  // anything.
  if (const VoyageManager* voyages = VoyageManager::instance.Get()) {
    const int day = voyages->GetDay();
    if (day_ == 0) day_ = day;
    if (day != day_) EndDay(day_);
    day_ = day;
  }
}

// Completes the ledger with the balances at closing time, writes it, files it in ledgers_ and
// starts an empty one. Account calls it when the day turns, WatchForStuck when the run is given up
// in mid-day.
void PlayerBot::EndDay(int day) {
  ledger_.day = day;
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
  ledger_.ship = active ? engine::EnumName(active->shipType) : "";
  ledger_.doubloons = Count(Resource::Doubloon);
  ledger_.goods = Count(Resource::TradeGoods);
  ledger_.stuck = stuck_.stuck();
  if (!frameCosts_.empty()) {
    const auto mid = frameCosts_.begin() + static_cast<std::ptrdiff_t>(frameCosts_.size() / 2);
    // Puts the median in its place without a full sort. This reorders the samples, which is
    // harmless as their sequence is not used. With an even number it takes the upper middle: of 4
    // samples, index 2, the third smallest.
    std::nth_element(frameCosts_.begin(), mid, frameCosts_.end());
    ledger_.frameMedianUs = *mid;
    ledger_.frameWorstUs = *std::max_element(frameCosts_.begin(), frameCosts_.end());
  }
  // Clearing a vector leaves its capacity alone, and OnPhase depends on that: with no capacity it
  // would record nothing for the next day.
  frameCosts_.clear();
  ReadResidentMemory(ledger_);
  report_.Write(ledger_);
  ledgers_.push_back(std::move(ledger_));
  // The old ledger was moved from on the line before, so it has to be given a fresh value before
  // Account adds to it again.
  ledger_ = DayLedger{};
  ++daysPlayed_;
  if (options_.outcome) *options_.outcome = BotOutcome{daysPlayed_, stuck_.stuck()};
  // A negative number of days sets no limit. With days = 3 the run ends as the third ledger is
  // written.
  if (options_.days >= 0 && daysPlayed_ >= options_.days) {
    finished_ = true;
    walker_.Stop(finger_);
    engine::Application::Quit();
  }
}

void PlayerBot::WatchForStuck() {
  const PlayerController* captain = PlayerController::instance.Get();
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const VoyageManager* voyages = VoyageManager::instance.Get();
  // The situation packs three facts into one number so that a change in one of them shows: ship
  // state in the low 4 bits (7 without a ship), voyage segment in the next 12, day in the top 16.
  // Day 2, segment 3, state 1 give 131072 + 48 + 1 = 131121. The masks keep a large segment from
  // spilling into the day.
  StuckDetector::Sample s;
  s.time = now_;
  // The game's own headway only: a bot that goes round its tasks without effect is not making any.
  s.situation = static_cast<uint32_t>(ship ? static_cast<int>(ship->movementState) : 7) |
                static_cast<uint32_t>(voyages ? voyages->voyageSegmentIndex & 0xfff : 0) << 4 |
                static_cast<uint32_t>(day_ & 0xffff) << 16;
  // Earned and spent are handed over separately, as both only grow. A plain balance could hide
  // activity: 20 earned and 20 spent would look like nothing happened.
  s.earned = earned_;
  s.spent = spent_;
  if (captain) s.position = captain->transform().position();
  switch (stuck_.Observe(s)) {
    case StuckDetector::Verdict::Progressing:
      return;
    case StuckDetector::Verdict::Recover:
      engine::LogWarning(std::string("Bot: no headway in ") + engine::EnumName(task_) + " step " +
                         std::to_string(step_) + "; stepping aside to start over");
      // Begin does not stop the walker, so the old walk is ended here before Recover sets out for
      // a place of its own.
      walker_.Stop(finger_);
      Begin(Task::Recover, Hesitation(0.5, 1.5));
      return;
    case StuckDetector::Verdict::Stuck:
      engine::LogError(std::string("Bot: stuck on day ") + std::to_string(day_) + " in " +
                       engine::EnumName(task_) + " step " + std::to_string(step_) + ", the ship " +
                       (ship ? engine::EnumName(ship->movementState) : "missing"));
      // The unfinished day is closed too, so the report holds the ledger of the day on which the
      // bot stuck.
      EndDay(day_);
      finished_ = true;
      engine::Application::Quit();
      return;
  }
}

// Replaces whatever task was running and starts it at step 0 with its own clock. It leaves the
// walker alone, unlike EndTask, which lets one task hand over directly to another, as Loot does to
// Dig.
void PlayerBot::Begin(Task task, double hesitation) {
  backingOff_ = false;
  task_ = task;
  step_ = 0;
  stepStart_ = now_;
  waitUntil_ = now_ + hesitation;
}

// Leaves task_ at None, which is what makes Think call Plan again once the hesitation is over.
void PlayerBot::EndTask(double hesitation) {
  backingOff_ = false;
  walker_.Stop(finger_);
  task_ = Task::None;
  step_ = 0;
  waitUntil_ = now_ + hesitation;
}

// The step's clock starts now, not after the hesitation, so the wait uses up part of the step's
// time limit: NextStep(1.0) followed by a test for StepTime() > 4 leaves about three seconds of
// trying.
void PlayerBot::NextStep(double hesitation) {
  ++step_;
  stepStart_ = now_;
  waitUntil_ = now_ + hesitation;
}

double PlayerBot::StepTime() const {
  return now_ - stepStart_;
}

// Takes the walk one frame further and is meant to be called again until it returns true. A
// missing captain or camera gives false as well, so callers need a time limit or another way out.
bool PlayerBot::WalkTo(const engine::Vec3& target, float within, bool arrived) {
  const PlayerController* captain = PlayerController::instance.Get();
  const engine::Camera* camera = engine::Camera::main();
  if (!captain || !camera) return false;
  // The walker is started anew only if it is idle or the target has moved by more than 0.05 on the
  // level. Repeated calls with the same target therefore carry on the same walk.
  if (!walker_.walking() || LevelDistance(walker_.target(), target) > 0.05f) walker_.Start(target, within);
  // Lets a caller declare the walk done by its own test, whatever the distance says.
  if (arrived) {
    walker_.Stop(finger_);
    return true;
  }
  return walker_.Step(captain->transform().position(), *camera, finger_) == BotWalker::Status::Arrived;
}

// Returns true once the prompt is up, wherever the captain stands. If he reaches the spot and no
// prompt shows, he backs off about 2.5 units and walks in again, over and over; the limit on the
// number of tries is left to the caller's StepTime test.
bool PlayerBot::ApproachPrompt(const engine::Vec3& spot, float within, int kind) {
  if (PromptShown(kind)) {
    walker_.Stop(finger_);
    backingOff_ = false;
    return true;
  }
  const PlayerController* captain = PlayerController::instance.Get();
  if (!captain) return false;
  if (backingOff_) {
    // Out of the spot's reach and back: a prompt comes up as the captain steps in.
    if (WalkTo(backOffTarget_, 0.4f) || now_ > backOffUntil_) backingOff_ = false;
    return false;
  }
  if (!WalkTo(spot, within)) return false;
  // Points from the spot to the captain, flattened to the deck, so he backs out the way he came.
  // Standing almost on the spot would leave a vector too short to normalise, so a fixed direction
  // along x takes its place.
  engine::Vec3 away = captain->transform().position() - spot;
  away.y = 0;
  if (glm::length(away) < 0.1f) away = engine::Vec3(1, 0, 0);
  backOffTarget_ = spot + glm::normalize(away) * 2.5f;
  engine::NavMeshHit hit;
  // Moves the point onto walkable ground if there is some within 2 units. Otherwise the raw point
  // stays, and backOffUntil_ ends the attempt after 5 seconds if he cannot get there.
  if (engine::NavMesh::SamplePosition(backOffTarget_, hit, 2.0f)) backOffTarget_ = hit.position;
  backingOff_ = true;
  backOffUntil_ = now_ + 5.0;
  return false;
}

// True means that a tap was sent in this call, not that the game has acted on it; callers watch
// the game's state for that. A null element is accepted and gives false.
bool PlayerBot::TapWhenPressable(const engine::GameObject* element) {
  engine::Vec2 at{0, 0};
  if (!element || CheckEnabledPress(*element, at) != PressCheck::Pressable) return false;
  // The finger may still be down from walking. It has to come up first, so this call gives false
  // and the tap goes out when the caller tries again on a later frame.
  if (finger_.isDown()) {
    walker_.Stop(finger_);
    return false;
  }
  finger_.Tap(at);
  return true;
}

// The kind arrives as a plain int and is cast back to the enum here, so callers pass a cast
// InteractionType and nothing else.
bool PlayerBot::PromptShown(int kind) const {
  const InteractionCanvasController* prompt = Prompt(static_cast<Kind>(kind));
  return prompt && prompt->isShown;
}

bool PlayerBot::TapPrompt(int kind) {
  const InteractionCanvasController* prompt = Prompt(static_cast<Kind>(kind));
  const engine::ui::Button* button = prompt ? prompt->button.Get() : nullptr;
  return prompt && prompt->isShown && button && TapWhenPressable(&button->gameObject());
}

// With a finger already down, this call only ends the walk and sends no tap. Callers therefore
// repeat it until the bout is seen to be over.
void PlayerBot::TouchToStop() {
  engine::Vec2 spot{0, 0};
  if (finger_.isDown())
    walker_.Stop(finger_);
  else if (BotWalker::FindTouchSpot(spot))
    finger_.Tap(spot);
}

const engine::GameObject* PlayerBot::SailButton() const {
  const engine::ui::Button* button = parts_.sail.Get();
  return button ? &button->gameObject() : nullptr;
}

// Cheap enough to call on every RunTask: once the stall is known and the ship is the one already
// searched, it returns early. The stall is looked up separately because it hangs under the harbour
// and not under the ship.
void PlayerBot::FindShipParts() {
  if (!parts_.stall)
    if (const HarborManager* harbor = HarborManager::instance.Get())
      parts_.stall =
          engine::Ref<TradeAreaController>(harbor->GetComponentInChildren<TradeAreaController>(true));
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
  if (!active || padsShip_.Get() == active) return;
  // Looked up once a ship, by the names her content gives them.
  padsShip_ = ship->activeShip;
  // Searched under the ship manager, whereas the spots, cannons and pads below are searched under
  // the active ship.
  const SailAreaController* sail = ship->GetComponentInChildren<SailAreaController>(true);
  parts_.sail = sail ? sail->sailButton : engine::Ref<engine::ui::Button>();
  const engine::Transform& hull = active->transform();
  // A ship need not have all of these spots. The tasks that use one test its reference and end at
  // once when it is empty.
  parts_.crowNest = engine::Ref<engine::Transform>(hull.Find("CrowNest"));
  parts_.fishingSpot = engine::Ref<engine::Transform>(hull.Find("FishingSpot"));
  parts_.cookingSpot = engine::Ref<engine::Transform>(hull.Find("CookingSpot"));
  parts_.divePort = engine::Ref<engine::Transform>(hull.Find("DivePort"));
  parts_.diveStarboard = engine::Ref<engine::Transform>(hull.Find("DiveStarboard"));
  parts_.climbPort = engine::Ref<engine::Transform>(hull.Find("ClimbPort"));
  parts_.climbStarboard = engine::Ref<engine::Transform>(hull.Find("ClimbStarboard"));
  parts_.ballPile = engine::Ref<engine::Transform>(hull.Find("BallPile"));
  parts_.cannons.clear();
  std::vector<CannonShipPart*> cannons;
  active->gameObject().GetComponentsInChildren<CannonShipPart>(cannons, true);
  for (CannonShipPart* c : cannons) parts_.cannons.emplace_back(c);
  parts_.swivels.clear();
  parts_.magazines.clear();
  std::vector<CannonController*> swivels;
  active->gameObject().GetComponentsInChildren<CannonController>(swivels, true);
  // Swivels and magazines are filled side by side, with an empty reference where a swivel has no
  // gun, so the same index means the same swivel in both. ReadBattle walks them by one index and
  // would pair wrong magazines if an entry were skipped.
  for (CannonController* c : swivels) {
    parts_.swivels.emplace_back(c);
    const CannonShootingController* gun = c->shootingController.Get();
    parts_.magazines.push_back(gun ? gun->ballStorage : engine::Ref<StorageBallSource>());
  }
  parts_.spots.clear();
  std::vector<BaseRepairTarget*> spots;
  active->gameObject().GetComponentsInChildren<BaseRepairTarget>(spots, true);
  // Spots that count as cannon targets are left out, so Repair does not send the captain to them.
  for (BaseRepairTarget* spot : spots)
    if (!spot->IsCannonTarget()) parts_.spots.emplace_back(spot);
  pads_.clear();
  std::vector<UpgradeAreaController*> areas;
  active->gameObject().GetComponentsInChildren<UpgradeAreaController>(areas, true);
  for (UpgradeAreaController* area : areas) {
    Pad pad;
    pad.area = engine::Ref<UpgradeAreaController>(area);
    // The pad is known by the object it sits under, and Plan compares this name with "FishingSpot"
    // and "CookingSpot" to learn what is bought. Renaming those objects in the content would make
    // the bot skip that work.
    const engine::Transform* owner = area->transform().parent();
    pad.name = owner ? owner->gameObject().name : area->gameObject().name;
    // A pad counts as income when it sits under a fishing or cooking controller. The flag goes
    // into the harbour offers and also tells Lookout whether there is work to come down for.
    pad.income = area->GetComponentInParent<FishingController>(true) ||
                 area->GetComponentInParent<CookingController>(true);
    pad.level = area->GetLevel();
    pads_.push_back(std::move(pad));
  }
}

void PlayerBot::ReadHarbor(HarborView& view) {
  std::vector<PadOffer>& offers = offers_;
  offers.clear();
  // One offer goes in for every pad, even one whose area has vanished (not on sale, nothing owed).
  // The plan's pad number is used as an index into pads_, and leaving one out would shift it onto
  // another pad.
  for (const Pad& pad : pads_) {
    const UpgradeAreaController* area = pad.area.Get();
    PadOffer offer;
    offer.income = pad.income;
    offer.onSale = area && !area->hidden && !area->IsMaxed() && area->gameObject().activeInHierarchy();
    offer.owed = area ? area->GetNeededCost() : 0;
    offers.push_back(offer);
  }
  view.pads = offers;
  view.doubloons = Count(Resource::Doubloon);
  view.goods = Count(Resource::TradeGoods);
  const HarborManager* harbor = HarborManager::instance.Get();
  const TradeAreaController* stall =
      harbor ? harbor->GetComponentInChildren<TradeAreaController>(true) : nullptr;
  view.goodsPerSale = stall ? stall->tradeGoodsValue : 0;
  const engine::ui::Button* sell = stall ? stall->button.Get() : nullptr;
  view.canSell = sell && sell->IsInteractable();
  // What lies on deck: looked for once a mooring, then only counted down.
  view.deckFinds = 0;
  for (const engine::Ref<BaseCollectable>& find : finds_)
    if (find && !find->isCollected && find->gameObject().activeInHierarchy() &&
        std::find(skipped_.begin(), skipped_.end(), find) == skipped_.end())
      ++view.deckFinds;
}

void PlayerBot::Plan() {
  const GameManager* session = GameManager::instance.Get();
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const PlayerController* captain = PlayerController::instance.Get();
  const PlayerInteractionHandler* hands = PlayerInteractionHandler::instance.Get();
  // Returning without a task is enough, as Think calls Plan again on the next frame.
  if (!session || !ship || !captain || !hands) return;  // the stage is still loading
  // Asked before isLevelActive, so a sunk ship leads to the Battle task, where the restart is
  // tapped, whatever that flag says.
  if (const PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
      health && health->dead) {
    FindShipParts();
    return Begin(Task::Battle, Hesitation(1.0, 2.0));
  }
  if (!session->isLevelActive) {
    Begin(Task::StartSession, Hesitation(0.5, 1.5));
    return;
  }
  const int state = static_cast<int>(ship->movementState);
  // Notes the moment of the change, from which the settling waits below are measured. RunTask sets
  // shipState_ to -1 to force this branch even if the ship is back in her earlier state.
  if (state != shipState_) {
    shipState_ = state;
    stateSince_ = now_;
    if (ship->movementState == ShipState::IdleAtHarbor) {
      // Once a mooring: what lies on deck to pick up.
      finds_.clear();
      scratch_.clear();
      if (const ShipController* active = ship->activeShip.Get())
        active->gameObject().GetComponentsInChildren<BaseCollectable>(scratch_);
      for (BaseCollectable* find : scratch_) finds_.emplace_back(find);
    }
  }
  const bool busy = hands->fishing || hands->Cooking;
  switch (ship->movementState) {
    case ShipState::IdleAtHarbor: {
      // No task is begun while the ship settles; Plan simply comes by again on later frames until
      // 3.5 seconds have passed.
      if (now_ - stateSince_ < kMooringSettle) return;
      if (busy) return Begin(Task::StopBout, Hesitation());
      FindShipParts();
      HarborView view;
      ReadHarbor(view);
      const HarborPlan plan = PlanHarbor(view);
      switch (plan.goal) {
        case HarborGoal::PickUpFinds:
          return Begin(Task::PickUp, Hesitation());
        case HarborGoal::Sell:
          return Begin(Task::Sell, Hesitation());
        case HarborGoal::Buy:
          // Kept as an index and not as a pointer; the Buy task checks its range again, because
          // FindShipParts may have rebuilt pads_ in between.
          padIndex_ = plan.pad;
          return Begin(Task::Buy, Hesitation());
        case HarborGoal::SetSail:
          return Begin(Task::SetSail, Hesitation(0.5, 2.0));
      }
      return;
    }
    case ShipState::Voyaging: {
      // Already up in the nest, or already fishing or cooking: the task starts without hesitation,
      // and its step 0 sees the work under way and moves straight on without looking for the
      // prompt.
      if (hands->BirdViewing) return Begin(Task::Lookout, 0);
      if (busy) return Begin(hands->fishing ? Task::Fish : Task::Cook, 0);
      FindShipParts();
      VoyageView view;
      // A spot counts as bought from level 1 up; at level 0 its pad is there but there is nothing
      // to work at yet.
      for (const Pad& pad : pads_) {
        if (pad.name == "FishingSpot" && pad.level > 0) view.fishingBought = true;
        if (pad.name == "CookingSpot" && pad.level > 0) view.galleyBought = true;
      }
      view.lookedOutToday = lookedOutToday_;
      view.bouts = boutsThisVoyage_;
      switch (PlanVoyage(view)) {
        case VoyageGoal::Lookout:
          return Begin(Task::Lookout, Hesitation());
        case VoyageGoal::Fish:
          return Begin(Task::Fish, Hesitation());
        case VoyageGoal::Cook:
          return Begin(Task::Cook, Hesitation());
      }
      return;
    }
    case ShipState::Plundering:
      if (busy) return Begin(Task::StopBout, Hesitation());
      // Gives the ship time to come to a stop, with half a second to spare, before a dive or a
      // search is begun.
      if (hands->BirdViewing || now_ - stateSince_ < PlayerShipManager::kStopDuration + 0.5) return;
      if (captain->onPlunder) return Begin(Task::Loot, Hesitation());
      return Begin(Task::Dive, Hesitation());
    case ShipState::ShipBattle: {
      if (busy) return Begin(Task::StopBout, Hesitation());
      if (hands->BirdViewing || now_ - stateSince_ < PlayerShipManager::kStopDuration + 0.5) return;
      const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
      const VictoryCanvasManager* victory = VictoryCanvasManager::instance.Get();
      // Won and claimed: on with the voyage.
      if (battle && battle->dead && !(victory && victory->IsOpen())) return Begin(Task::SailOn, Hesitation());
      FindShipParts();
      // Starting from Wait makes the first real goal count as a change, so RunBattleTask resets
      // the steps and clocks for it.
      battleGoal_ = BattleGoal::Wait;
      return Begin(Task::Battle, Hesitation(0.3, 0.8));
    }
    case ShipState::EnteringHarbor:
      if (busy) return Begin(Task::StopBout, Hesitation());
      return;
  }
}

void PlayerBot::RunTask() {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  // The runners below dereference these three instances without a test, so this line is what
  // protects them while a scene is being torn down or loaded.
  if (!ship || !PlayerController::instance || !PlayerInteractionHandler::instance) return EndTask(0);
  FindShipParts();
  // A task belongs to the ship's state it began in; when the ship moves on, so does the bot.
  if (task_ != Task::StartSession && static_cast<int>(ship->movementState) != shipState_ &&
      task_ != Task::StopBout) {
    shipState_ = -1;  // Plan sees the change as new
    return EndTask(Hesitation(0.1, 0.4));
  }
  switch (task_) {
    case Task::StartSession: {
      if (GameManager::instance && GameManager::instance->isLevelActive) return EndTask(Hesitation());
      // The title takes a touch anywhere: near the top, clear of where the thumb rests.
      const engine::Vec2 screen = engine::Screen::size();
      // Taps again every 1.5 to 3 seconds until the level is active. On a screen 1000 high the
      // touch lands at y = 940.
      finger_.Tap({screen.x * 0.5f, screen.y * 0.94f});
      waitUntil_ = now_ + Hesitation(1.5, 3.0);
      return;
    }
    case Task::Recover: {
      // A few steps to a spot nearby, as a player shakes off whatever held him, then a fresh plan.
      const PlayerController& captain = *PlayerController::instance;
      if (step_ == 0) {
        // A random direction over the full circle, so a second recovery is unlikely to lead into
        // the same corner as the first.
        const double angle = random_.Range(0, 6.283185307179586);
        const engine::Vec3 aside =
            captain.transform().position() + engine::Vec3(std::cos(angle), 0, std::sin(angle)) * 2.5f;
        engine::NavMeshHit hit;
        recoverTo_ = engine::NavMesh::SamplePosition(aside, hit, 2.0f) ? hit.position : aside;
        return NextStep(0);
      }
      // Recovery ends on arrival or after 5 seconds, whichever is first; a blocked path must not
      // hold up the fresh plan.
      if (WalkTo(recoverTo_, 0.4f) || StepTime() > 5) EndTask(Hesitation());
      return;
    }
    case Task::StopBout: {
      const PlayerInteractionHandler& hands = *PlayerInteractionHandler::instance;
      if (!hands.fishing && !hands.Cooking) return EndTask(Hesitation());
      TouchToStop();
      waitUntil_ = now_ + 0.5;
      return;
    }
    case Task::PickUp:
    case Task::Sell:
    case Task::Buy:
    case Task::SetSail:
      return RunHarborTask();
    case Task::Lookout:
    case Task::Fish:
    case Task::Cook:
      return RunVoyageTask();
    case Task::Dive:
    case Task::Loot:
    case Task::Dig:
    case Task::Climb:
    case Task::SailOn:
      return RunIslandTask();
    case Task::Battle:
      return RunBattleTask();
    case Task::None:
      return;
  }
}

void PlayerBot::RunHarborTask() {
  const PlayerController& captain = *PlayerController::instance;
  const PlayerShipManager& ship = *PlayerShipManager::instance;
  switch (task_) {
    case Task::PickUp: {
      // Chooses the first find that is still there and not on the skipped list, then falls through
      // and starts walking in the same frame.
      if (step_ == 0) {
        findTarget_ = {};
        for (const engine::Ref<BaseCollectable>& find : finds_)
          if (find && !find->isCollected && find->gameObject().activeInHierarchy() &&
              std::find(skipped_.begin(), skipped_.end(), find) == skipped_.end()) {
            findTarget_ = find;
            break;
          }
        if (!findTarget_) return EndTask(0);
        NextStep(0);
      }
      const BaseCollectable* find = findTarget_.Get();
      if (!find || find->isCollected) return EndTask(Hesitation());
      // After 20 seconds the find is taken as out of reach. On the skipped list it no longer
      // counts in ReadHarbor, so the plan can move on to selling or sailing.
      if (StepTime() > 20) {
        skipped_.push_back(findTarget_);
        return EndTask(Hesitation());
      }
      // The result is not used: reaching the place is not the goal, and the task ends when
      // isCollected turns true.
      WalkTo(find->transform().position(), 0.3f);
      return;
    }
    case Task::Sell: {
      const TradeAreaController* stall = parts_.stall.Get();
      const engine::ui::Button* sell = stall ? stall->button.Get() : nullptr;
      if (!stall || !sell) return EndTask(0);
      if (step_ == 0) {
        // Over the gangway to the stall on the quay.
        engine::NavMeshHit hit;
        engine::Vec3 spot = stall->transform().position();
        if (engine::NavMesh::SamplePosition(spot, hit, 3.0f)) spot = hit.position;
        // Goes on to the button even when the walk has run out of time; if the button cannot be
        // pressed from where he stands, the 15 second limit of the next step ends the task.
        if (WalkTo(spot, 1.2f) || StepTime() > 25) NextStep(Hesitation());
        return;
      }
      // Sells on until the goods fall short of one sale: with a tradeGoodsValue of 10, a stock of
      // 7 ends the task.
      if (!sell->IsInteractable() || Count(Resource::TradeGoods) < stall->tradeGoodsValue || StepTime() > 15)
        return EndTask(Hesitation());
      if (TapWhenPressable(&sell->gameObject())) {
        // Opens the window by which Account books the coming doubloons to the stall and the goods
        // as spent there. It is renewed with each tap.
        sellingUntil_ = now_ + kLandingSeconds;
        waitUntil_ = now_ + Hesitation(0.5, 1.0);
      }
      return;
    }
    case Task::Buy: {
      if (padIndex_ < 0 || padIndex_ >= static_cast<int>(pads_.size())) return EndTask(0);
      const UpgradeAreaController* area = pads_[static_cast<size_t>(padIndex_)].area.Get();
      if (!area) return EndTask(0);
      if (step_ == 0) {
        // Read again on each frame of the walk, so the level that counts is the one at arrival,
        // just before the doubloons start to fly.
        padLevelAtStart_ = area->GetLevel();
        if (WalkTo(area->transform().position(), 0.3f))
          NextStep(0);
        else if (StepTime() > 25)
          return EndTask(Hesitation());
        return;
      }
      // On the pad: the doubloons fly in batches until the level is bought or the purse is empty.
      buyingUntil_ = now_ + 1.0;
      if (area->GetLevel() > padLevelAtStart_) return EndTask(Hesitation(1.0, 2.0));
      // An empty purse is not yet the end: while batches are in flight they may still complete the
      // level, so the captain stays on the pad until they have landed.
      if (Count(Resource::Doubloon) == 0 && area->resourcesInFlight == 0) return EndTask(Hesitation());
      if (StepTime() > 30) return EndTask(Hesitation());
      return;
    }
    // Runs in four steps: go aboard, tap the sail button, go aboard again if need be, and wait.
    // Success is not tested here; when the ship leaves, her state changes and RunTask ends the
    // task. If she has not left after 10 seconds, the plan is made anew.
    case Task::SetSail: {
      // Aboard first: the ship leaves only with her captain on deck, short of the boarding line.
      const ShipController* active = ship.activeShip.Get();
      const engine::Transform* limit = active ? active->boardingLimit.Get() : nullptr;
      const engine::Transform* spawn = active ? active->playerSpawnPoint.Get() : nullptr;
      const bool ashore = limit && captain.transform().position().x >
                                       limit->position().x - SailAreaController::kBoardingLineOffset - 0.5f;
      if (step_ == 0 || step_ == 2) {
        // Already aboard, no spawn point to walk to, arrived, or out of time: in each case the
        // next step follows, and the 10 second limits there catch a captain who is still ashore.
        if (!ashore || !spawn || WalkTo(spawn->position(), 0.6f) || StepTime() > 25) NextStep(Hesitation());
        return;
      }
      if (step_ == 1) {
        if (TapWhenPressable(SailButton())) {
          lookedOutToday_ = false;  // a new voyage: the crow's nest again, the spots by turns
          boutsThisVoyage_ = 0;
          NextStep(Hesitation(0.5, 1.0));
        } else if (StepTime() > 10) {
          return EndTask(Hesitation());
        }
        return;
      }
      // Tapped; the ship leaves once everyone is aboard (step 2 walked him there).
      if (StepTime() > 10) return EndTask(Hesitation());
      return;
    }
    default:
      return;
  }
}

void PlayerBot::TapCrate() {
  // Looks for a crate only every 0.15 to 0.4 seconds, which spares a component search per frame
  // and keeps the taps at a human pace.
  if (now_ < nextCrateLook_) return;
  nextCrateLook_ = now_ + Hesitation(0.15, 0.4);
  const CollectibleSpawner* spawner = CollectibleSpawner::instance.Get();
  const engine::Camera* camera = engine::Camera::main();
  if (!spawner || !camera) return;
  NestCollectibleGoods* crate = spawner->GetComponentInChildren<NestCollectibleGoods>();
  // The last crate tapped is passed over, so one that takes a moment to become collected is not
  // tapped again meanwhile.
  if (!crate || crate->isCollected || lastCrate_.Get() == crate) return;
  // A z of 0 or less means the crate is level with or behind the camera, where the x and y are of
  // no use. On a screen of 1000 by 2000 a crate must lie within x 80 to 920 and y 200 to 1700.
  const engine::Vec3 seen = camera->WorldToScreenPoint(crate->transform().position());
  const engine::Vec2 screen = engine::Screen::size();
  // Only one the player can see well, clear of the screen's edges.
  if (seen.z <= 0 || seen.x < screen.x * 0.08f || seen.x > screen.x * 0.92f || seen.y < screen.y * 0.1f ||
      seen.y > screen.y * 0.85f)
    return;
  finger_.Tap(engine::Vec2(seen));
  lastCrate_ = engine::Ref<NestCollectibleGoods>(crate);
  lookoutUntil_ = now_ + kLandingSeconds;
}

void PlayerBot::RunVoyageTask() {
  const PlayerInteractionHandler& hands = *PlayerInteractionHandler::instance;
  switch (task_) {
    case Task::Lookout: {
      if (step_ == 0) {
        if (hands.BirdViewing) return NextStep(0);
        const engine::Transform* nest = parts_.crowNest.Get();
        if (!nest) return EndTask(0);
        if (ApproachPrompt(nest->position(), 0.2f, static_cast<int>(Kind::Viewing)))
          NextStep(Hesitation());
        else if (StepTime() > 20)
          EndTask(Hesitation());
        return;
      }
      if (step_ == 1) {
        // Steps on when the tap is sent or when the view has already changed. Setting
        // lookedOutToday_ here keeps Plan from choosing the nest again on its own until the next
        // SetSail clears it.
        if (hands.BirdViewing || TapPrompt(static_cast<int>(Kind::Viewing))) {
          boutSeconds_ = random_.Range(20, 35);
          lookedOutToday_ = true;
          return NextStep(Hesitation(1.0, 2.0));
        }
        if (StepTime() > 4) EndTask(Hesitation());
        return;
      }
      // Serves both ends of the stay. Just after the tap it allows up to 4 seconds for the view to
      // change; after the landing the step is long past 4 seconds, so the task ends at once.
      if (!hands.BirdViewing) {
        if (StepTime() > 4) EndTask(Hesitation());
        return;
      }
      // Up in the nest: tap the crates as they float by; come down for work on deck in the end.
      const bool workOnDeck =
          std::any_of(pads_.begin(), pads_.end(), [](const Pad& p) { return p.income && p.level > 0; });
      // With no fishing or cooking spot bought there is nothing to come down for, and the captain
      // taps crates until the ship's state changes.
      if (workOnDeck && StepTime() > boutSeconds_) {
        if (TapPrompt(static_cast<int>(Kind::Landing))) waitUntil_ = now_ + 1.0;
        return;
      }
      TapCrate();
      return;
    }
    case Task::Fish:
    case Task::Cook: {
      const bool fishing = task_ == Task::Fish;
      const Kind kind = fishing ? Kind::Fishing : Kind::Cooking;
      const bool atWork = fishing ? hands.fishing : hands.Cooking;
      if (step_ == 0) {
        if (atWork) return NextStep(0);
        const engine::Transform* spot = (fishing ? parts_.fishingSpot : parts_.cookingSpot).Get();
        if (!spot) return EndTask(0);
        if (ApproachPrompt(spot->position(), 0.2f, static_cast<int>(kind)))
          NextStep(Hesitation());
        else if (StepTime() > 20)
          EndTask(Hesitation());
        return;
      }
      if (step_ == 1) {
        // The bout is counted as it begins, and PlanVoyage receives the count when the next job is
        // chosen.
        if (atWork || TapPrompt(static_cast<int>(kind))) {
          boutSeconds_ = random_.Range(15, 30);
          ++boutsThisVoyage_;
          return NextStep(1.0);
        }
        if (StepTime() > 4) EndTask(Hesitation());
        return;
      }
      if (!atWork) return EndTask(Hesitation());
      // A bout, then a touch anywhere ends it; the next leg may bring the other spot's turn.
      if (StepTime() > boutSeconds_) {
        // If this call merely lifts the finger, the one half a second later sends the tap. The
        // task itself ends above, once the hands are seen to be idle.
        TouchToStop();
        waitUntil_ = now_ + 0.5;
      }
      return;
    }
    default:
      return;
  }
}

// Shared by Dive and Climb: walk to the prompt, tap it, then allow 3 seconds for the move to
// happen. Success is seen by the caller, which checks onPlunder before coming here; running out of
// time at any step leads back to Plan.
void PlayerBot::WalkUpAndTap(const engine::Transform* at, int kind, double walkSeconds) {
  if (step_ == 0) {
    if (!at) return EndTask(0);
    if (ApproachPrompt(at->position(), 0.35f, kind))
      NextStep(Hesitation());
    else if (StepTime() > walkSeconds)
      EndTask(Hesitation());
    return;
  }
  if (step_ == 1) {
    if (TapPrompt(kind))
      NextStep(0);
    else if (StepTime() > 4)
      EndTask(Hesitation());
    return;
  }
  if (StepTime() > 3) EndTask(Hesitation());
}

void PlayerBot::RunIslandTask() {
  const PlayerController& captain = *PlayerController::instance;
  const PlunderVoyage* island = PlayerShipManager::instance->activePlunder.Get();
  // The island's side decides which pair of spots is used, port for an island on the left and
  // starboard otherwise, both for leaving the ship and for coming back.
  const bool left = island && island->hasIslandOnLeft;
  switch (task_) {
    case Task::Dive: {
      if (captain.onPlunder) return EndTask(Hesitation(1.0, 2.0));
      if (!island) return EndTask(0);
      return WalkUpAndTap((left ? parts_.divePort : parts_.diveStarboard).Get(), static_cast<int>(Kind::Dive),
                          20);
    }
    case Task::Loot: {
      if (!captain.onPlunder || !island) return EndTask(0);
      const engine::GameObject* holder = island->clonedHolder.Get();
      // Step 0 picks the next find and step 1 walks to it. Going back to step 0 directly, without
      // EndTask, keeps the captain on the hunt with only a short pause between finds.
      if (step_ == 0) {
        findTarget_ = {};
        if (holder) {
          scratch_.clear();
          holder->GetComponentsInChildren<BaseCollectable>(scratch_);
          for (BaseCollectable* find : scratch_) {
            const engine::Ref<BaseCollectable> ref(find);
            if (!find->isCollected && std::find(skipped_.begin(), skipped_.end(), ref) == skipped_.end()) {
              findTarget_ = ref;
              break;
            }
          }
        }
        if (findTarget_) return NextStep(0);
        // Nothing left lying about: the treasure, unless it is dug, then back aboard.
        TreasureCrossController* cross =
            holder ? holder->GetComponentInChildren<TreasureCrossController>() : nullptr;
        // Kept for the Dig task, which works on this cross and ends if it is gone.
        cross_ = engine::Ref<TreasureCrossController>(cross);
        return Begin(cross && !cross->chestSpawned && !cross->treasureTaken ? Task::Dig : Task::Climb,
                     Hesitation());
      }
      const BaseCollectable* find = findTarget_.Get();
      if (!find || find->isCollected) {
        step_ = 0;
        waitUntil_ = now_ + Hesitation(0.1, 0.5);
        return;
      }
      if (StepTime() > 20) {
        // A find out of reach for 20 seconds is put aside, or step 0 would pick the same one again
        // and he would not get to the treasure.
        skipped_.push_back(findTarget_);
        step_ = 0;
        return;
      }
      WalkTo(find->transform().position(), 0.3f);
      return;
    }
    // Failures here lead to Climb and not to EndTask. Plan would answer with Loot while he is on
    // the island, and Loot would send him straight back to a cross that is still undug.
    case Task::Dig: {
      const TreasureCrossController* cross = cross_.Get();
      if (!captain.onPlunder || !cross) return EndTask(0);
      if (step_ == 0) {
        if (ApproachPrompt(cross->transform().position(), 0.5f, static_cast<int>(Kind::Dig)))
          NextStep(Hesitation());
        else if (StepTime() > 30)
          Begin(Task::Climb, Hesitation());
        return;
      }
      if (step_ == 1) {
        if (TapPrompt(static_cast<int>(Kind::Dig)))
          NextStep(0);
        else if (StepTime() > 4)
          Begin(Task::Climb, Hesitation());
        return;
      }
      if (step_ == 2) {
        if (cross->chestSpawned)
          NextStep(Hesitation(0.5, 1.5));
        else if (StepTime() > 8)
          Begin(Task::Climb, Hesitation());
        return;
      }
      // The chest is up: the plain claim. A player who never watches ads leaves WATCH AD alone.
      const engine::ui::Button* claim = cross->regularClaimButton.Get();
      if (step_ == 3) {
        if (claim && TapWhenPressable(&claim->gameObject())) {
          // Twice the usual landing time, as the reward may take longer to arrive. Account asks
          // this window first, so the doubloons go to Treasure and not to Island.
          treasureUntil_ = now_ + 6.0;
          NextStep(4.0);
        } else if (StepTime() > 8) {
          Begin(Task::Climb, Hesitation());
        }
        return;
      }
      // Loot looks round once more for anything left lying. As chestSpawned is now set, it then
      // goes on to Climb instead of digging again.
      return Begin(Task::Loot, Hesitation());
    }
    case Task::Climb: {
      // The way back uses the same Dive prompt as the way out, so onPlunder is what tells that the
      // captain is aboard again.
      if (!captain.onPlunder) return Begin(Task::SailOn, Hesitation());
      if (!island) return EndTask(0);
      return WalkUpAndTap((left ? parts_.climbPort : parts_.climbStarboard).Get(),
                          static_cast<int>(Kind::Dive), 30);
    }
    case Task::SailOn: {
      if (captain.onPlunder) return Begin(Task::Climb, 0);
      if (StepTime() < 1.0) return;
      // Taps again every 1.5 to 2.5 seconds if nothing happens. When the ship moves on, RunTask
      // sees the new state and ends the task.
      if (TapWhenPressable(SailButton()))
        waitUntil_ = now_ + Hesitation(1.5, 2.5);
      else if (StepTime() > 10)
        EndTask(Hesitation());
      return;
    }
    default:
      return;
  }
}

namespace {

// The middle line, x = 0, counts to the right-hand side. Without a battle no position is on the
// side, so no gun is offered.
bool OnSide(const engine::Vec3& position, const ShipBattleVoyage* battle) {
  if (!battle) return false;
  return battle->side == ShipBattleVoyage::Side::Left ? position.x < 0 : position.x >= 0;
}

// Where the captain can stand nearest `point` on the walkable deck.
engine::Vec3 Standable(const engine::Vec3& point) {
  engine::NavMeshHit hit;
  return engine::NavMesh::SamplePosition(point, hit, 1.5f) ? hit.position : point;
}

// Left squared, since it only serves to compare distances and the root would not change which is
// nearer.
float LevelDistanceSq(const engine::Vec3& a, const engine::Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

// Adds to the counts in the view, so it must be given a fresh one on each call.
void PlayerBot::ReadBattle(BattleView& view) {
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  const VictoryCanvasManager* victory = VictoryCanvasManager::instance.Get();
  const PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
  PlayerController* captain = PlayerController::instance.Get();
  view.victoryShown = victory && victory->IsOpen();
  view.failShown = health && health->dead;
  if (health && health->maxHealth > 0) view.shipHealth = health->currentHealth / health->maxHealth;
  StackController* stack = captain ? captain->GetComponent<StackController>() : nullptr;
  view.carried = stack ? stack->GetElementCount() : 0;
  view.ballsToFetch = parts_.ballPile.Get() != nullptr;
  for (const engine::Ref<CannonShipPart>& ref : parts_.cannons) {
    const CannonShipPart* c = ref.Get();
    // Guns on the far side, inactive or occupied are left out, so the plan counts only cannons
    // that the Fire and Load goals would accept too.
    if (!c || !c->isActive || c->isOccupied || !OnSide(c->transform().position(), battle)) continue;
    ++(c->readyToShoot ? view.loadedCannons : view.emptyCannons);
  }
  for (size_t i = 0; i < parts_.swivels.size(); ++i) {
    const CannonController* gun = parts_.swivels[i].Get();
    const StorageBallSource* magazine = parts_.magazines[i].Get();
    if (!gun || !OnSide(gun->transform().position(), battle)) continue;
    if (gun->IsManned()) view.manning = true;
    view.swivelOffered = view.swivelOffered || gun->isActive;
    if (magazine) {
      // Balls and room are summed over the swivels on this side: a magazine holding 4 of 10 adds 4
      // balls and 6 room.
      view.swivelBalls += magazine->currentBallCount;
      view.swivelRoom += magazine->maxBallCount - magazine->currentBallCount;
    }
  }
  for (const engine::Ref<BaseRepairTarget>& ref : parts_.spots)
    if (const BaseRepairTarget* spot = ref.Get();
        spot && spot->exposed && spot->gameObject().activeInHierarchy())
      ++view.exposedSpots;
}

// Unlike the other tasks it reads the battle and plans again on each run, so a new leak or an
// empty gun can change the goal at any moment. A sunk ship stays in this task whatever her state,
// to reach the restart.
void PlayerBot::RunBattleTask() {
  const PlayerShipManager& ship = *PlayerShipManager::instance;
  const PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
  const bool sunk = health && health->dead;
  if (!sunk && ship.movementState != ShipState::ShipBattle) return EndTask(0);
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  const VictoryCanvasManager* victory = VictoryCanvasManager::instance.Get();
  if (!sunk && battle && battle->dead && !(victory && victory->IsOpen())) return EndTask(Hesitation());
  BattleView view;
  ReadBattle(view);
  BattleGoal goal = PlanBattle(view);
  // An armful at a time, as a player fetches: he stays at the pile until there are balls for the work.
  if (battleGoal_ == BattleGoal::Fetch && (goal == BattleGoal::Load || goal == BattleGoal::Fill)) {
    const StackController* stack = PlayerController::instance->GetComponent<StackController>();
    // No more is fetched than he can carry or the guns can take: with a limit of 5, two empty
    // cannons and room for one ball, he waits for 3. After 12 seconds at Fetch he goes with what
    // he has.
    const int want = std::min(stack ? stack->elementLimit : 1, view.emptyCannons + view.swivelRoom);
    if (view.carried < want && StepTime() < 12) goal = BattleGoal::Fetch;
  }
  // A change of goal starts from a clean slate: the walk to the old place is stopped and step_
  // returns to 0, since a step number left over from one goal means something else in the next.
  if (goal != battleGoal_) {
    battleGoal_ = goal;
    walker_.Stop(finger_);
    backingOff_ = false;
    step_ = 0;
    stepStart_ = now_;
    waitUntil_ = now_ + Hesitation(0.2, 0.6);
    return;
  }
  RunBattleGoal(view);
}

void PlayerBot::RunBattleGoal(const BattleView& view) {
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  const engine::Vec3 here = PlayerController::instance->transform().position();
  // The nearest of `items` that `wanted` accepts, by `where` it is worked at.
  auto nearest = [&here](const auto& items, auto wanted, auto where) -> const engine::Transform* {
    const engine::Transform* best = nullptr;
    float bestD = 0;
    for (const auto& ref : items) {
      const auto* item = ref.Get();
      if (!item || !wanted(*item)) continue;
      const engine::Transform* at = where(*item);
      if (!at) continue;
      const float d = LevelDistanceSq(at->position(), here);
      if (!best || d < bestD) best = at, bestD = d;
    }
    return best;
  };
  auto onSide = [battle](const auto& c) { return c.isActive && OnSide(c.transform().position(), battle); };
  // A gun without a use point of its own is worked from its own position.
  auto usePoint = [](const auto& c) -> const engine::Transform* {
    return c.usePoint ? c.usePoint.Get() : &c.transform();
  };
  switch (battleGoal_) {
    case BattleGoal::Claim: {
      // The plain claim; the rewarded one would play an advertisement.
      const VictoryCanvasManager* victory = VictoryCanvasManager::instance.Get();
      const engine::ui::Button* claim = victory ? victory->regularClaimButton.Get() : nullptr;
      if (claim && TapWhenPressable(&claim->gameObject())) waitUntil_ = now_ + Hesitation(1.0, 2.0);
      return;
    }
    case BattleGoal::Restart: {
      const CanvasManager* screens = CanvasManager::instance.Get();
      const engine::ui::Button* restart = screens ? screens->restartButton.Get() : nullptr;
      if (restart && TapWhenPressable(&restart->gameObject())) waitUntil_ = now_ + 3.0;
      return;
    }
    case BattleGoal::Fire: {
      const engine::Transform* at = nearest(
          parts_.cannons,
          [&](const CannonShipPart& c) { return onSide(c) && c.readyToShoot && !c.isOccupied; }, usePoint);
      if (!at) return;
      if (step_ == 0) {
        if (ApproachPrompt(Standable(at->position()), 0.3f, static_cast<int>(Kind::Shoot)))
          NextStep(Hesitation());
        return;
      }
      if (TapPrompt(static_cast<int>(Kind::Shoot))) {
        waitUntil_ = now_ + Hesitation(0.3, 0.8);
        // Back to the walk after a shot, so the nearest loaded cannon is looked for again. If the
        // prompt vanished before the tap, the step below does the same.
        step_ = 0;
      } else if (!PromptShown(static_cast<int>(Kind::Shoot))) {
        step_ = 0;
      }
      return;
    }
    case BattleGoal::Man: {
      const engine::Transform* at = nearest(
          parts_.swivels,
          [&](const CannonController& c) { return OnSide(c.transform().position(), battle) && c.isActive; },
          usePoint);
      if (!at) return;
      if (step_ == 0) {
        if (ApproachPrompt(Standable(at->position()), 0.3f, static_cast<int>(Kind::CptCannonEnter)))
          NextStep(Hesitation());
        return;
      }
      // The step stays as it is after the tap. Once the swivel counts as manned, the next
      // ReadBattle reports it and the plan can choose another goal.
      if (TapPrompt(static_cast<int>(Kind::CptCannonEnter)))
        waitUntil_ = now_ + 1.5;
      else if (!PromptShown(static_cast<int>(Kind::CptCannonEnter)))
        step_ = 0;
      return;
    }
    case BattleGoal::Leave:
      if (TapPrompt(static_cast<int>(Kind::CptCannonLeave))) waitUntil_ = now_ + 1.5;
      return;
    case BattleGoal::Repair: {
      const engine::Transform* at = nearest(
          parts_.spots,
          [](const BaseRepairTarget& s) { return s.exposed && s.gameObject().activeInHierarchy(); },
          [](const BaseRepairTarget& s) { return &s.transform(); });
      // Walks up to the spot and stands there while the ring fills.
      if (at && WalkTo(Standable(at->position()), 0.25f)) walker_.Stop(finger_);
      return;
    }
    case BattleGoal::Load: {
      const engine::Transform* at = nearest(
          parts_.cannons,
          [&](const CannonShipPart& c) { return onSide(c) && !c.readyToShoot && !c.isOccupied; }, usePoint);
      // Loading needs no tap from the bot: he walks up, and the goal lasts until the plan finds no
      // more use for it.
      if (at) WalkTo(Standable(at->position()), 0.3f);
      return;
    }
    case BattleGoal::Fill: {
      const engine::Transform* at = nearest(
          parts_.magazines,
          [&](const StorageBallSource& m) {
            // Full magazines are passed over, so he does not stop at the nearest one when another
            // still has room.
            return OnSide(m.transform().position(), battle) && m.currentBallCount < m.maxBallCount;
          },
          [](const StorageBallSource& m) { return &m.transform(); });
      if (at) WalkTo(Standable(at->position()), 0.35f);
      return;
    }
    case BattleGoal::Fetch:
      if (const engine::Transform* pile = parts_.ballPile.Get()) WalkTo(Standable(pile->position()), 0.4f);
      return;
    case BattleGoal::Wait:
      // At a manned swivel the walker is left as it is; otherwise waiting means standing still.
      if (view.manning) return;
      walker_.Stop(finger_);
      return;
  }
}

}  // namespace game::bot
