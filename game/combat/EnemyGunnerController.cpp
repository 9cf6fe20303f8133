/*
 * Holds the gunner's scared look in a loop of random waits until Die ends it and throws the figure
 * overboard.
 */
#include "game/combat/EnemyGunnerController.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenShortcuts.h"

namespace game {

using engine::Vec3;

void EnemyGunnerController::Awake() {
  animator.Find(gameObject());
}

void EnemyGunnerController::OnEnable() {
  if (!die) StartRoutine(IdleLoop());
}

engine::Routine EnemyGunnerController::IdleLoop() {
  while (!die) {
    animator->SetBool(kScaredParameter, true);
    nextLoop_ = engine::Time::time() + engine::Random::Range(kLoopMin, kLoopMax);
    co_await engine::WaitUntil([this] { return die || engine::Time::time() >= nextLoop_; });
  }
}

void EnemyGunnerController::ShootCannon() {
  nextLoop_ = 0;
}

void EnemyGunnerController::Die(const Vec3& position) {
  die = true;
  engine::Transform& t = transform();
  // Tweens still running on this transform would pull against the fall.
  engine::tween::KillTarget(&t);
  t.SetPosition(position);
  // Over the rail on the side the figure stands, away from the ship's middle line.
  const engine::Transform* parent = t.parent();
  // The sign of local x picks the side: -0.4 gives the parent's -x direction, 0 or more its +x.
  const Vec3 out =
      parent ? parent->TransformDirection(Vec3(t.localPosition().x < 0 ? -1 : 1, 0, 0)) : Vec3(1, 0, 0);
  // From (0, 3, 0) with out (1, 0, 0) the fall ends at (2.5, -1, 0).
  engine::tween::Jump(t, position + out * kFallOut + Vec3(0, kFallDown, 0), kFallJump, 1, kFallDuration);
  engine::tween::Rotate(t, t.eulerAngles() + Vec3(0, 0, 80), kFallDuration);
  // The fall takes 1.2 of these 3 seconds.
  engine::Destroy(&gameObject(), kDeathDuration);
}

}  // namespace game
