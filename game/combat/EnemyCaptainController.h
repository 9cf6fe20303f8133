// EnemyCaptainController: the enemy captain figure, talking his crew into the fight from the start.
#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "game/combat/EnemyGunnerController.h"
#include "game/player/AnimatorParameters.h"

namespace game {

class EnemyCaptainController : public engine::Component {
  ENGINE_COMPONENT(EnemyCaptainController)

 public:
  static constexpr const char* kTalkingParameter = "Talking";
  static constexpr float kLoopMin = EnemyGunnerController::kLoopMin;
  static constexpr float kLoopMax = EnemyGunnerController::kLoopMax;

  AnimatorParametersLink anim;

  void Awake() override;
  void Start() override;
  // His ship opened fire: the idle loop starts over.
  void ShootCannon();

 private:
  engine::Routine IdleLoop();
  float nextLoop_ = 0;
};

}  // namespace game
