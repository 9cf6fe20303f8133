// CannonShipPart: a deck cannon of the player's ship, bought on its upgrade area. Loaded or empty,
// manned by a gunner or free; the captain fires it through the "Shoot" prompt.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "game/economy/BaseShipPart.h"
#include "game/player/CannonballHandling.h"

namespace game {

class CannonballController;
class CannonRotator;
class EnemyTarget;
class InteractionCanvasController;
class PlayerCollisionSignaller;
class PlayerShipManager;
class ResourceController;

class CannonShipPart : public BaseShipPart, public CannonLoading {
  ENGINE_COMPONENT(CannonShipPart)

 public:
  // Local rotations of the lid, open and shut; the enemy's cannons use them too.
  static constexpr engine::Vec3 coverOpenRotation{0, 0, 120};
  static constexpr engine::Vec3 coverClosedRotation{0, 0, 0};
  // The captain's shot: its damage, dealt at once without a ball.
  static constexpr float kPlayerDamage = 1.5f;
  static constexpr float kShakeForce = 0.75f;
  // How far back along its local x the barrel front kicks.
  static constexpr float kRecoil = -0.65f;

  // Template of the ball a gunner's shot launches.
  engine::Ref<CannonballController> cannonballPrefab;
  engine::Ref<engine::Transform> shootPoint;
  engine::Ref<engine::Transform> cover;
  engine::Ref<engine::Transform> front;
  engine::Ref<engine::Transform> ballDropPoint;
  engine::Ref<engine::Transform> usePoint;
  engine::Ref<engine::ParticleSystem> shootEffect;
  // Shown, pulsing, over an opened cannon that waits for a ball during a battle.
  engine::Ref<engine::Transform> loadSign;
  // Stands on the ship's left (world x below 0 when created).
  bool onLeft = false;
  bool readyToShoot = false;
  bool isOccupied = false;
  engine::Ref<EnemyTarget> enemyTarget;
  engine::Ref<CannonRotator> rotator;
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;
  engine::Ref<ResourceController> doubloonResource;
  engine::Ref<InteractionCanvasController> interaction;
  // Raised when enemy fire hits the cannon.
  engine::Event<> BrokenEvent;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  // Registers the opened cannon with the cannon registry and lets every docking reload it; once.
  void Activate();
  // Fires if loaded, the level is on and (for a ball) there is a target to aim at; otherwise the
  // cannon stays as it was.
  void Shoot(float damage, bool skipBall = false);
  // The "Shoot" prompt's action.
  void PlayerShoot();
  void Reload() override;
  void CannonPicked();
  void CannonLeft();
  void AcquireNewTarget();
  void Break() { BrokenEvent.Raise(); }
  // The "Shoot" prompt's status: battling, free, loaded and opened.
  bool IsValidForPlayer() const;

  bool IsLoadable() const override { return isActive; }
  bool IsReadyToShoot() const override { return readyToShoot; }

 protected:
  void PartEnabled() override;
  void PartLoaded() override;
  // A medium-impact haptic pulse; the device's haptics plug in here.
  virtual void MediumHaptic() {}

 private:
  void OnPlayerEntered();
  void OnPlayerExited();
  // The battle is on this cannon's side.
  bool FacesBattle() const;
  static void PayDoubloon();

  bool activated_ = false;
  // The captain stands in the cannon's area (a battle that begins while he does still offers FIRE!).
  bool captainInside_ = false;
  engine::Ref<PlayerShipManager> dockingShip_;
  engine::Vec3 signScale_{1, 1, 1};
  engine::TweenHandle coverTween_;
  engine::TweenHandle frontTween_;
};

}  // namespace game
