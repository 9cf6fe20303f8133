// The shipped stage, headless on the fixed clock, driven as a player drives it: the launch, the first
// touch, the sail button, the climb into the crow's nest. The store and the services are the
// benchmark's own while it lives.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/RenderBackend.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/draw/UiRenderer.h"
#include "game/GameSetup.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/combat/CannonController.h"
#include "game/combat/CannonShootingController.h"
#include "game/combat/CannonballController.h"
#include "game/combat/EnemyCannonController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/economy/StorageBallSource.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/PlayerShipManager.h"

namespace benchstage {

class ShippedStage {
 public:
  using State = game::PlayerShipManager::ShipMovementState;
  static constexpr double kDt = 1.0 / 64.0;
  enum class Until { Menu, Moored };

  // Hears each frame's wall time in microseconds, from the launch on; frames are timed only then.
  using FrameObserver = std::function<void(double us)>;

  // From the launch to the ship moored at the harbor after the first touch (or, with Until::Menu, to
  // the title over the berth before it). With a backend, the UI's textures live in it, as in a window.
  // `saved` is what the store holds before the launch, as a player's earlier days left it.
  using Saved = std::span<const std::pair<const char*, int>>;
  explicit ShippedStage(Until until = Until::Moored, engine::RenderBackend* backend = nullptr,
                        FrameObserver onFrame = {}, Saved saved = {})
      : onFrame_(std::move(onFrame)) {
    for (const auto& [key, value] : saved) store_.SetInt(key, value);
    engine::Prefs::Bind(&store_);
    engine::Services::InstallLocal({}, [this] { return engine_.time().time; });
    engine::Screen::SetSize(540, 960);
    if (backend) {
      backend->Resize(540, 960);
      engine::ui::UiRenderer::Current().SetTextureCreator(
          [backend](int w, int h, const uint8_t* rgba) { return backend->CreateTexture(w, h, rgba); });
    }
    if (!game::InstallGame(engine_, engine::AppOptions{})) return;
    RunFor(5.5);
    ship_ = game::PlayerShipManager::instance.Get();
    if (until == Until::Menu) return;
    Press({270, 900});
    for (int i = 0; i < 64 * 30 && ship_ && ship_->movementState != State::IdleAtHarbor; ++i) Step();
    RunFor(1.0);
  }
  ~ShippedStage() {
    engine::Services::Reset();
    engine::Prefs::Bind(nullptr);
  }
  ShippedStage(const ShippedStage&) = delete;
  ShippedStage& operator=(const ShippedStage&) = delete;

  bool launched() const { return ship_ != nullptr; }
  bool moored() const { return ship_ && ship_->movementState == State::IdleAtHarbor; }
  State state() const { return ship_->movementState; }
  engine::Engine& engine() { return engine_; }
  // A finger down and up at a screen pixel, through the finger list.
  void Press(engine::Vec2 at) {
    for (engine::Finger::Phase phase : {engine::Finger::Began, engine::Finger::Ended}) {
      engine::InputModule::Current().Queue({engine_.time().frameCount + 1, 0, at / 540.0f, phase});
      Step();
    }
  }
  // A press at the middle of a UI element's box; false when it has none.
  bool PressCentreOf(const engine::GameObject& element) {
    auto* rect = element.GetComponent<engine::ui::RectTransform>();
    if (!rect) return false;
    std::array<engine::Vec3, 4> corners;
    rect->GetWorldCorners(corners);
    Press(engine::Vec2((corners[0] + corners[2]) * 0.5f));
    return true;
  }
  // The middle of the sail button, wherever the content puts it.
  void TapSail() {
    for (engine::GameObject* root : engine_.ActiveScene().GetRootGameObjects()) {
      if (root->name != "Canvas") continue;
      if (engine::Transform* button = root->transform().Find("SailButton"))
        PressCentreOf(button->gameObject());
    }
  }
  void Step() {
    if (!onFrame_) return engine_.Step(kDt);
    const auto start = std::chrono::steady_clock::now();
    engine_.Step(kDt);
    onFrame_(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  void RunFor(double seconds) {
    const double end = engine_.time().unscaledTime + seconds - 1e-9;
    while (engine_.time().unscaledTime < end) Step();
  }
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds && !done(); t += kDt) Step();
    return done();
  }
  // The sail button pressed and a second sailed; false when the ship did not leave.
  bool SetSail() {
    TapSail();
    RunFor(1.0);
    return state() == State::Voyaging;
  }
  // From the mooring out, on from each island and home to the next mooring, by the sail button.
  bool SailADay() {
    if (!SetSail()) return false;
    for (int i = 0; i < 64 * 300 && state() != State::IdleAtHarbor; ++i) {
      if (state() == State::Plundering) {
        RunFor(2.0);
        TapSail();
      }
      Step();
    }
    RunFor(3.0);
    return moored();
  }
  // From the mooring out, on past the islands before it, to the day's first sea battle, stopped
  // there with the enemy alongside and firing; false when the day has none.
  bool SailToBattle() {
    TapSail();
    for (double t = 0; t < 240; t += kDt) {
      if (state() == State::Plundering) {
        RunFor(2.0);
        TapSail();
      }
      if (state() == State::IdleAtHarbor) return false;
      if (state() == State::ShipBattle && EnemyFiring()) return true;
      Step();
    }
    return false;
  }
  static bool EnemyFiring() {
    const game::ShipBattleVoyage* battle = game::ShipBattleVoyage::Current();
    const game::EnemyShipController* enemy = battle ? battle->activeEnemyShip.Get() : nullptr;
    return enemy && enemy->enemyShoot;
  }
  // A day-2 launch with the sloop's two deck cannons bought: the first battle is that day's.
  static constexpr std::array<std::pair<const char*, int>, 6> kDayTwoArmed = {
      {{"vm_voyageIndex", 1},
       {"vm_cumulativeVoyages", 1},
       {"Sloop_CannonPort_currentLevel", 1},
       {"Sloop_CannonPort_resourceNeeded", 0},
       {"Sloop_CannonStarboard_currentLevel", 1},
       {"Sloop_CannonStarboard_resourceNeeded", 0}}};

  // From the mooring to the first island, stopped there.
  bool SailToIsland() {
    TapSail();
    if (!StepUntil([this] { return state() == State::Plundering; }, 120)) return false;
    RunFor(2.0);
    return state() == State::Plundering;
  }
  // While sailing: the captain at the foot of the rope, the lookout prompt tapped, and up he goes
  // until the way down is offered.
  bool ClimbToNest() {
    using Kind = game::InteractionCanvasManager::InteractionType;
    const engine::Transform* spot = ship_->activeShip->transform().Find("CrowNest");
    game::PlayerController* captain = game::PlayerController::instance.Get();
    if (!spot || !captain) return false;
    captain->agent->Warp(spot->position());
    captain->transform().SetPosition(spot->position());
    game::InteractionCanvasController* climb = Prompt(Kind::Viewing);
    if (!climb || !StepUntil([climb] { return climb->isShown; }, 2)) return false;
    RunFor(0.5);  // faded in far enough to take the press
    if (!PressCentreOf(climb->button->gameObject())) return false;
    game::InteractionCanvasController* down = Prompt(Kind::Landing);
    return down && StepUntil([down] { return down->isShown; }, 6) && inNest();
  }
  static bool inNest() {
    const game::PlayerInteractionHandler* handler = game::PlayerInteractionHandler::instance.Get();
    return handler && handler->BirdViewing;
  }

 private:
  static game::InteractionCanvasController* Prompt(game::InteractionCanvasManager::InteractionType kind) {
    const game::InteractionCanvasManager* prompts = game::InteractionCanvasManager::instance.Get();
    return prompts ? prompts->GetInteraction(kind) : nullptr;
  }

  FrameObserver onFrame_;
  engine::Engine engine_;
  engine::MemoryStore store_;
  game::PlayerShipManager* ship_ = nullptr;
};

// The battle the stage is stopped at, made as busy as a battle gets: the enemy firing from every cannon
// of her side, twenty balls in flight at once, the captain at his swivel cannon (when `man`) firing
// from a magazine kept full, both hit-point bars up. Neither side can sink.
struct BusyBattle {
  static constexpr int kInFlight = 20;
  game::CannonController* swivel = nullptr;
  game::StorageBallSource* magazine = nullptr;
  const game::CannonballController* ball = nullptr;
  engine::Vec3 from{0}, to{0};
  int inFlight = 0;

  bool Begin(ShippedStage& stage, bool man) {
    game::ShipBattleVoyage* battle = game::ShipBattleVoyage::Current();
    if (!battle || !battle->activeEnemyShip || !game::PlayerShipHealthManager::instance) return false;
    battle->health = 1e9f;
    game::PlayerShipHealthManager::instance->invulnerable = true;
    const bool left = battle->side == game::ShipBattleVoyage::Side::Left;
    std::vector<game::CannonController*> guns;
    game::PlayerShipManager::instance->activeShip->gameObject().GetComponentsInChildren(guns);
    for (game::CannonController* g : guns)
      if ((g->transform().position().x < 0) == left) swivel = g;
    magazine = swivel && swivel->shootingController ? swivel->shootingController->ballStorage.Get() : nullptr;
    if (!magazine) return false;
    if (man) {
      TopUp();
      swivel->SetCannonInUse();
      stage.RunFor(1.5);
    }
    // The enemy's own ball, fired from a cannon of her side at the player's deck.
    const game::EnemyCannonController* gun = nullptr;
    for (const auto& c : battle->activeEnemyShip->cannons())
      if (c && c->OnSide(static_cast<int>(battle->side))) gun = c.Get();
    ball = gun ? gun->cannonballPrefab.Get() : nullptr;
    if (!ball || !gun->shootPoint) return false;
    from = gun->shootPoint->position();
    to = game::PlayerShipManager::instance->activeShip->transform().position();
    TopUp();
    stage.RunFor(2.0);
    return true;
  }
  // Outside the timed frame: the balls that landed replaced, the magazine filled again.
  void TopUp() {
    while (ball && inFlight < kInFlight &&
           game::CannonballController::Fire(*ball, from, to, [this] { --inFlight; }))
      ++inFlight;
    while (magazine && magazine->AddBall()) {
    }
  }
};

}  // namespace benchstage
