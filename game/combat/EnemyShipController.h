// EnemyShipController: an enemy ship of one type. It comes alongside the player's ship, opens fire
// from the cannons on the battle's side and stops for good when the battle ends.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "game/ship/ShipController.h"
#include "game/util/BramoMaterialOverrider.h"

namespace game {

class ShipBattleVoyage;
class EnemyCannonController;
class EnemyCaptainController;

class EnemyShipController : public engine::Component {
  ENGINE_COMPONENT(EnemyShipController)

 public:
  // A Right battle brings the approach point this much nearer the ship's middle.
  static constexpr float kRightSideCloser = 3.0f;
  static constexpr float kApproachDuration = 5.0f;
  // The captain turns to face the player's ship (world yaw, Right / Left) over this long.
  static constexpr float kCaptainYawRight = -90.0f;
  static constexpr float kCaptainYawLeft = 90.0f;
  static constexpr float kCaptainTurnDuration = 0.5f;
  // A sinking ship heels over and settles by the head as she goes down (degrees).
  static constexpr float kSinkRoll = 28.0f;
  static constexpr float kSinkPitch = -12.0f;
  // Every hit she takes flashes her hull (flashes of this many seconds on and off) and shakes the view.
  static constexpr int kHitFlashCount = 2;
  static constexpr float kHitFlashDelay = 0.05f;
  static constexpr float kHitShakeForce = 0.3f;

  ShipType shipType = ShipType::Sloop;
  // The enemy captain figure, turned to face the player.
  engine::Ref<engine::Transform> captain;
  // Visual root, lifted to the water level when first started.
  engine::Ref<engine::Transform> cradle;
  // The point brought to the player's ship's approach point.
  engine::Ref<engine::Transform> approachPoint;
  // Whose axes decide a target's side and deck.
  engine::Ref<engine::Transform> lowerLimit;
  // Shown only in battles on the Left side.
  engine::Ref<engine::GameObject> sails;
  // The hull parts that flash when she is hit.
  std::vector<engine::Ref<BramoMaterialOverrider>> hitFlash;

  // The enemy has opened fire (the captain's swivel cannon becomes available then).
  bool enemyShoot = false;

  void Fields(engine::FieldVisitor& v) override;

  void Awake() override;
  void Start() override;

  // Brings the ship alongside the player's, then opens fire.
  void PositionShip(ShipBattleVoyage& voyage);
  // Side as ShipBattleVoyage::Side numbers it (Left 0, Right 1).
  void StartShooting(int side);
  void StopShooting();
  // She took a hit: her hull flashes and the view shakes.
  void ShowHit();
  // Down to world height `depth` over `duration`, heeling over.
  void Sink(float depth, float duration);

  // The cannons of this ship, inactive ones included, in hierarchy order.
  const std::vector<engine::Ref<EnemyCannonController>>& cannons() const { return cannons_; }

 private:
  engine::Routine ApproachRoutine(int side);

  std::vector<engine::Ref<EnemyCannonController>> cannons_;
  engine::Ref<EnemyCaptainController> captainFigure_;
  engine::RoutineHandle approach_;
};

}  // namespace game
