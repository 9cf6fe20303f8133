// PlayerBot: a player who plays the stage through the engine's finger list alone. Once a frame it
// reads the game (const queries only), picks a goal with the planner, walks with the joystick and
// taps what the screen shows; it keeps a day book (BotReport) and ends the run after the days asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "game/bot/BotFingers.h"
#include "game/bot/BotPlanner.h"
#include "game/bot/BotRandom.h"
#include "game/bot/BotReport.h"
#include "game/bot/BotWalker.h"
#include "game/bot/StuckDetector.h"

namespace engine {
class GameObject;
class Transform;
namespace ui {
class Button;
}
}  // namespace engine

namespace game {
class BaseCollectable;
class BaseRepairTarget;
class CannonController;
class CannonShipPart;
class StorageBallSource;
class NestCollectibleGoods;
class ShipController;
class TradeAreaController;
class TreasureCrossController;
class UpgradeAreaController;
}  // namespace game

namespace game::bot {

// The exit code of a bot run that got stuck (after its day book's last line).
inline constexpr int kExitBotStuck = 5;

// What a run's bot did, kept where the caller can read it after the engine is gone.
struct BotOutcome {
  int days = 0;
  bool stuck = false;
};

struct BotOptions {
  uint32_t seed = 0;
  int days = -1;           // end the run once this many days are played; < 0: play on
  std::string reportPath;  // empty: no report file
  double patience = 45;    // game seconds without headway before the bot recovers (then gives up)
  BotOutcome* outcome = nullptr;
};

class PlayerBot final : public engine::EngineModule {
 public:
  // What the bot is doing, step by step inside each.
  enum class Task {
    None,
    StartSession,
    PickUp,
    Sell,
    Buy,
    SetSail,
    Lookout,
    Fish,
    Cook,
    Dive,
    Loot,
    Dig,
    Climb,
    SailOn,
    StopBout,
    Battle,
    Recover
  };

  void Configure(const BotOptions& options);
  void OnPhase(engine::FramePhase phase) override;
  void OnSceneUnloaded() override;

  int daysPlayed() const { return daysPlayed_; }
  bool stuck() const { return stuck_.stuck(); }
  bool finished() const { return finished_; }
  Task task() const { return task_; }
  // The days written so far (also when there is no report file).
  const std::vector<DayLedger>& days() const { return ledgers_; }

 private:
  struct Pad {
    engine::Ref<UpgradeAreaController> area;
    std::string name;
    bool income = false;
    int level = 0;
  };

  void Think();
  void Account(double dt);
  void EndDay(int day);
  void WatchForStuck();
  void Plan();
  void RunTask();
  void Begin(Task task, double hesitation);
  void EndTask(double hesitation);
  void NextStep(double hesitation);
  double StepTime() const;
  double Hesitation(double lo = 0.2, double hi = 0.9);

  // Walks toward `target`; true once within `within` or once `arrived` holds (the finger lifted).
  bool WalkTo(const engine::Vec3& target, float within, bool arrived = false);
  // Walks to `spot` until the prompt of `kind` comes up; when he stands there without it (he was
  // already inside as it became possible), steps out and back in. True once it is shown.
  bool ApproachPrompt(const engine::Vec3& spot, float within, int kind);
  // A task's steps at a prompt by a rail: walk up to `at` (giving up after `walkSeconds`), tap the
  // prompt of `kind`, then give what it starts a few seconds to show.
  void WalkUpAndTap(const engine::Transform* at, int kind, double walkSeconds);
  // Taps `element` when a touch at its centre would press it; true on the frame it does.
  bool TapWhenPressable(const engine::GameObject* element);
  bool TapPrompt(int kind);
  bool PromptShown(int kind) const;
  void TouchToStop();

  // The pads and landmarks of the active ship, and the stall; looked up again only for a new ship.
  void FindShipParts();
  void ReadHarbor(HarborView& view);
  void RunHarborTask();
  void RunVoyageTask();
  void RunIslandTask();
  // In a sea battle, each frame: what the fight needs now, from the planner, and the walk or tap for it.
  void ReadBattle(BattleView& view);
  void RunBattleTask();
  void RunBattleGoal(const BattleView& view);
  void TapCrate();
  const engine::GameObject* SailButton() const;

  engine::Engine* engine_ = nullptr;
  BotOptions options_;
  BotRandom random_;
  BotFingers finger_;
  BotWalker walker_;
  StuckDetector stuck_;
  BotReport report_;

  Task task_ = Task::None;
  int step_ = 0;
  double now_ = 0, stepStart_ = 0, waitUntil_ = 0;
  int shipState_ = -1;
  double stateSince_ = 0;
  int padIndex_ = -1;
  int padLevelAtStart_ = 0;
  double boutSeconds_ = 0;
  engine::Vec3 recoverTo_{0, 0, 0};
  bool backingOff_ = false;
  engine::Vec3 backOffTarget_{0, 0, 0};
  double backOffUntil_ = 0;
  struct ShipParts {
    engine::Ref<engine::ui::Button> sail;
    engine::Ref<TradeAreaController> stall;
    engine::Ref<engine::Transform> crowNest, fishingSpot, cookingSpot;
    engine::Ref<engine::Transform> divePort, diveStarboard, climbPort, climbStarboard;
    engine::Ref<engine::Transform> ballPile;
    std::vector<engine::Ref<CannonShipPart>> cannons;
    std::vector<engine::Ref<CannonController>> swivels;
    std::vector<engine::Ref<StorageBallSource>> magazines;  // one per swivel cannon, beside it
    std::vector<engine::Ref<BaseRepairTarget>> spots;
  };
  ShipParts parts_;
  std::vector<Pad> pads_;
  engine::Ref<ShipController> padsShip_;
  std::vector<PadOffer> offers_;
  std::vector<BaseCollectable*> scratch_;
  std::vector<engine::Ref<BaseCollectable>> finds_;
  std::vector<engine::Ref<BaseCollectable>> skipped_;
  engine::Ref<BaseCollectable> findTarget_;
  engine::Ref<TreasureCrossController> cross_;
  engine::Ref<NestCollectibleGoods> lastCrate_;
  double nextCrateLook_ = 0;
  // The fight: the goal being worked at, where, and what the day book has counted.
  BattleGoal battleGoal_ = BattleGoal::Wait;
  engine::Vec3 battleSpot_{0, 0, 0};
  bool victoryCounted_ = false, defeatCounted_ = false;
  double battleUntil_ = 0;

  // The day's book and what it is worked out from.
  DayLedger ledger_;
  std::vector<DayLedger> ledgers_;
  int day_ = 0;
  int daysPlayed_ = 0;
  int doubloons_ = -1, goods_ = -1;
  int64_t earned_ = 0, spent_ = 0;
  double sellingUntil_ = 0, treasureUntil_ = 0, lookoutUntil_ = 0, buyingUntil_ = 0;
  double fishingUntil_ = 0, cookingUntil_ = 0, islandUntil_ = 0, deckUntil_ = 0;
  bool lookedOutToday_ = false;
  int boutsThisVoyage_ = 0;
  bool finished_ = false;
  std::vector<double> frameCosts_;
  int64_t lastFrameStartNs_ = 0;
};

// Puts the bot on `engine` once the game is installed; false when its report cannot be written.
bool InstallBot(engine::Engine& engine, const BotOptions& options);

}  // namespace game::bot

ENGINE_ENUM_NAMES(game::bot::PlayerBot::Task, "None", "StartSession", "PickUp", "Sell", "Buy", "SetSail",
                  "Lookout", "Fish", "Cook", "Dive", "Loot", "Dig", "Climb", "SailOn", "StopBout", "Battle",
                  "Recover");
