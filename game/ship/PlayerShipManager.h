// PlayerShipManager: the player's ship and the state of its movement. The ship stays put while
// sailing moves the world anchor backward past it; contacts of the ship's trigger with the
// harbor, a plunder spot or a battle stop it, and every change is announced through the ship
// events. It also holds the ships the player can own and swaps the active one for the next.
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "game/core/MonoSingleton.h"
#include "game/player/CaptainsShip.h"
#include "game/ship/ShipController.h"

namespace game {

class PlunderVoyage;

// What the ship asks of a sea battle it has sailed into. The battle area implements it beside its
// component base, so a contact finds it among the components of the area's rigid body object.
class ShipBattleLink {
 public:
  virtual ~ShipBattleLink() = default;
  virtual bool IsDead() const = 0;
  virtual void TakeDamageFromPlayer(float damage, bool skipTarget) = 0;
  // The side of the ship the enemy lies on: 0 left, 1 right.
  virtual int BattleSide() const = 0;
};

class PlayerShipManager : public MonoSingleton<PlayerShipManager>, public CaptainsShip {
  ENGINE_COMPONENT(PlayerShipManager)

 public:
  enum class ShipMovementState {
    Voyaging = 0,
    EnteringHarbor = 1,
    IdleAtHarbor = 2,
    Plundering = 3,
    ShipBattle = 4
  };
  // The per-frame movement of the current state.
  using MovementDelegate = void (PlayerShipManager::*)();

  static constexpr const char* activeShipIndexKey = "ci_activeShip";
  // How long the ship takes to come to rest at a plunder spot or a battle.
  static constexpr float kStopDuration = 1.5f;
  // Below this sway weight the moored ship counts as still.
  static constexpr float kSwayRestCoeff = 0.01f;
  // How far the world may drift sideways before the sailing correction stops growing.
  static constexpr float kMaxSideDrift = 2.0f;
  static constexpr float kSideCorrection = 0.25f;

  // The wind streaking past while the helm boosts the voyage; the wake of plain sailing is each
  // ship's own ShipMovementFX.
  engine::Ref<engine::ParticleSystem> windlines;
  // Every ship in upgrade order; only the active one is active in the scene.
  std::vector<engine::Ref<ShipController>> ships;
  // Sailing speed in units per second; the scene sets it and the sway (none until then).
  float travelSpeed = 0;
  // Amplitude (degrees) and angular frequency of the sway roll.
  float swayAngle = 0;
  float swaySpeed = 0;
  float swayCoeff = 0;
  engine::Ref<ShipController> activeShip;
  int activeShipIndex = 0;
  ShipMovementState movementState = ShipMovementState::Voyaging;
  // The battle last entered (a component implementing ShipBattleLink); kept after leaving it.
  engine::Ref<engine::Component> activeShipBattle;
  // The plunder spot the ship is stopped at; cleared when it sails on.
  engine::Ref<PlunderVoyage> activePlunder;
  MovementDelegate ActiveMovementFunction = nullptr;

  engine::Event<> VoyageAreaLeftEvent;
  engine::Event<> VoyageAreaEnteredEvent;
  engine::Event<> HarborEnteredEvent;
  engine::Event<> HarborLeftEvent;
  engine::Event<> PlunderEnteredEvent;
  engine::Event<> PlunderLeftEvent;
  engine::Event<> ShipBattleEnteredEvent;
  engine::Event<> ShipBattleLeftEvent;
  engine::Event<> ShipBattleWonEvent;
  engine::Event<ShipController&> ActiveShipChangedEvent;

  float targetSwayCoeff = 1;
  // The same battle as activeShipBattle, set with it; the cannons aim at it.
  engine::Ref<engine::Component> currentEnemyShip;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("windlines", windlines);
    v("ships", ships);
    v("travelSpeed", travelSpeed);
    v("swayAngle", swayAngle);
    v("swaySpeed", swaySpeed);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void SetState(ShipMovementState newState);
  // Whether the ship may move from `from` to `to`; any other move is a bug in whoever asked for it.
  static bool CanEnter(ShipMovementState from, ShipMovementState to);
  // From the harbor out on the day's voyage, once the crew has boarded.
  void LeaveHarbor();
  // Sails on from a plunder spot or a battle.
  void LeaveVoyageArea();
  void ShipBattleFinished();
  void ShowWindlines();
  void HideWindlines();
  bool IsBattling() const override;
  ShipBattleLink* GetActiveBattle() const;
  PlunderVoyage* GetActivePlunder() const;
  // While the ship slows into a plunder spot or a battle: the world anchor's local position once
  // it is at rest (for a steady frame length; sway gone by then).
  bool StopRestPosition(engine::Vec3& anchorPosition) const;
  // The collider's rigid body is the ship's own.
  static bool IsPlayerShip(const engine::Collider& collider);
  void DealDirectDamageToEnemyShip(float damage);
  // From the active ship's mooring point to the harbor's, level (y = 0); zero without either.
  engine::Vec3 GetDirectionToHarbor() const;
  // Swaps the active ship for the next one; nothing on the last ship or while a swap runs.
  void UpgradeToNextShip();
  bool IsUpgrading() const { return IsRoutineRunning(upgrade_); }

  // The captain's view of the ship.
  engine::Transform* CaptainSpawnPoint() const override;
  engine::Event<>& HarborEntered() override { return HarborEnteredEvent; }
  engine::Event<>& PlunderLeft() override { return PlunderLeftEvent; }
  void AnimateSailVisibility(bool visible) override;

 protected:
  // The ship panels of the harbor; the ship upgrade panels plug in here.
  virtual void TogglePanels(bool /*state*/) {}
  // Fades of the whole screen to black (out) and back (in), through the ScreenFader role.
  virtual void FadeScreen(bool in, float duration);

 private:
  void VoyagingMovement();
  void HarborApproachMovement();
  void TranslateWorld(const engine::Vec3& delta);
  void ActivateOnly(int index);
  engine::Routine ShipStopRoutine(engine::Event<>* completion);
  // Where the world anchor comes to rest, the slowing at `t` seconds in.
  void GuessRest(float t);
  engine::Routine SwayStopRoutine();
  engine::Routine UpgradeRoutine();

  engine::RoutineHandle upgrade_;
  // The voyage area the ship last stopped at. Each area is met once a voyage; a second contact with
  // it (another collider on the ship's body sailing past it) is not a new stop.
  engine::Ref<engine::GameObject> lastVoyageArea_;
  engine::Vec3 restAnchorPosition_{0};
  bool restKnown_ = false;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::PlayerShipManager::ShipMovementState, "Voyaging", "EnteringHarbor", "IdleAtHarbor",
                  "Plundering", "ShipBattle");
