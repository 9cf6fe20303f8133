// EnemyCannonController: one cannon of the enemy ship. While her side faces the player's ship it
// aims at a spot of the player's ship, fires, reloads and fires again; a hit on its own target
// knocks it out (its gunner goes over the side) until the target is back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"

namespace game {

class BaseRepairTarget;
class CannonballController;
class CannonRotator;
class EnemyGunnerController;
class EnemyTarget;

// Where the enemy's cannons find the spots of the player's ship to fire at. The ship's health
// manager answers by default; a scene may give the role to another (a test range, a tutorial).
class EnemyFireTargets {
 public:
  virtual ~EnemyFireTargets() = default;
  // An intact spot to fire at, or none.
  virtual BaseRepairTarget* RequestIntactTargetForShooting() = 0;
  virtual bool CanHit() const = 0;
};

class EnemyCannonController : public engine::Component {
  ENGINE_COMPONENT(EnemyCannonController)

 public:
  // Bounds of the wait before the first shot, seconds.
  static constexpr float kFirstShotMin = 0.25f;
  static constexpr float kFirstShotMax = 1.0f;
  // The cannon holds its aim this long after a shot before it looks for its next target.
  static constexpr float kAimHold = 1.5f;
  // After the reload it waits this share of the cooldown: a period is 1.25 × cooldown.
  static constexpr float kReloadWaitShare = 0.25f;
  static constexpr float kCoverDuration = 0.5f;
  // The barrel front recoils this far in along its local x and springs back.
  static constexpr float kRecoil = 0.7f;
  static constexpr float kRecoilDuration = 0.15f;
  static constexpr float kRecoverDuration = 0.4f;
  static constexpr float kShakeForce = 0.5f;
  // The gunner grows in (and shrinks away) over this long.
  static constexpr float kGunnerScaleDuration = 1.0f;
  // The cannon's own cooldown may never be shorter than its aim hold.
  static constexpr float kMinCooldownFloor = kAimHold;

  engine::Ref<EnemyGunnerController> gunner;
  // Looks while working and while knocked out.
  engine::Ref<engine::GameObject> intactMesh;
  engine::Ref<engine::GameObject> brokenMesh;
  engine::Ref<CannonballController> cannonballPrefab;
  engine::Ref<engine::Transform> shootPoint;
  // Bounds of the random firing period's cooldown, seconds.
  float minCooldown = 3;
  float maxCooldown = 5;
  // Dealt to the spot of the player's ship by each landed ball.
  float damage = 5;
  engine::Ref<engine::ParticleSystem> shootEffect;
  // Lid, and the barrel front that recoils along its local x.
  engine::Ref<engine::Transform> cover;
  engine::Ref<engine::Transform> front;

  // Tells the firing routine to end.
  bool interrupted = false;
  engine::Ref<BaseRepairTarget> shootTarget;
  engine::Ref<CannonRotator> rotator;
  engine::Ref<EnemyTarget> selfTarget;
  engine::RoutineHandle shootRoutine;
  // The enemy ship has stopped shooting for good.
  bool stopped = false;

  void Fields(engine::FieldVisitor& v) override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  void Awake() override;
  void OnDestroy() override;

  void StartShooting();
  void StopShooting();
  // One shot at `target`; a ball flies when `hit`.
  void Shoot(BaseRepairTarget& target, bool hit);
  void Reload();
  // Whether the cannon stands on the side facing a battle of `side` (Left 0: x ≥ 0, Right 1: x < 0).
  bool OnSide(int side) const;
  void OnBroken();
  void OnRepair();

 private:
  engine::Routine ShootRoutine();
  void ShowGunner();
  static BaseRepairTarget* RequestTarget();
  static bool CanHit();

  engine::Vec3 gunnerScale_{1};
  float frontRestX_ = 0;
};

}  // namespace game
