// CannonShipPart: a deck cannon of the player's ship, bought on its upgrade area. Loaded or empty,
// manned by a gunner or free; the captain fires it through the "Shoot" prompt.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

class EnemyTarget;

class CannonShipPart : public engine::Component {
  ENGINE_COMPONENT(CannonShipPart)

 public:
  // Local rotations of the lid, open and shut; the enemy's cannons use them too.
  static constexpr engine::Vec3 coverOpenRotation{0, 0, 120};
  static constexpr engine::Vec3 coverClosedRotation{0, 0, 0};

  engine::Ref<engine::Transform> ballDropPoint;
  engine::Ref<engine::Transform> usePoint;
  bool onLeft = false;
  bool readyToShoot = false;
  bool isOccupied = false;
  bool isActive = false;
  engine::Ref<EnemyTarget> enemyTarget;
  // Raised when enemy fire hits the cannon.
  engine::Event<> BrokenEvent;

  void Activate() {}
  void Shoot(float /*damage*/, bool /*skipBall*/ = false) {}
  void PlayerShoot() {}
  void Reload() {}
  void CannonPicked() {}
  void CannonLeft() {}
  void AcquireNewTarget() {}
  void Break() { BrokenEvent.Raise(); }
};

}  // namespace game
