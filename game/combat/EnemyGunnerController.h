// EnemyGunnerController: the figure at an enemy cannon. It keeps a scared look while it serves the
// gun; knocked out, a copy of it goes over the side and is gone a little later.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "game/player/AnimatorParameters.h"

namespace game {

class EnemyGunnerController : public engine::Component {
  ENGINE_COMPONENT(EnemyGunnerController)

 public:
  static constexpr const char* kScaredParameter = "Scared";
  // Bounds of the pause between two starts of the idle loop, seconds.
  static constexpr float kLoopMin = 4.1f;
  static constexpr float kLoopMax = 6.8f;
  // A dying figure is gone this long after it falls.
  static constexpr float kDeathDuration = 3.0f;
  // Its fall: out over the rail and down into the sea.
  static constexpr float kFallOut = 2.5f;
  static constexpr float kFallDown = -4.0f;
  static constexpr float kFallJump = 1.5f;
  static constexpr float kFallDuration = 1.2f;

  AnimatorParametersLink animator;
  // The figure is dying.
  bool die = false;

  void Awake() override;
  void OnEnable() override;

  // Falls from `position` and is destroyed kDeathDuration later.
  void Die(const engine::Vec3& position);
  // The cannon fired: the idle loop starts over.
  void ShootCannon();

 private:
  engine::Routine IdleLoop();
  float nextLoop_ = 0;
};

}  // namespace game
