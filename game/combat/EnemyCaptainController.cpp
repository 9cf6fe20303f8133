/*
 * Loops a random wait and sets the talking flag again after each, until a call to ShootCannon cuts
 * the current wait short.
 */
#include "game/combat/EnemyCaptainController.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace game {

void EnemyCaptainController::Awake() {
  anim.Find(gameObject());
}

void EnemyCaptainController::Start() {
  StartRoutine(IdleLoop());
}

engine::Routine EnemyCaptainController::IdleLoop() {
  while (true) {
    anim->SetBool(kTalkingParameter, true);
    nextLoop_ = engine::Time::time() + engine::Random::Range(kLoopMin, kLoopMax);
    co_await engine::WaitUntil([this] { return engine::Time::time() >= nextLoop_; });
  }
}

void EnemyCaptainController::ShootCannon() {
  // Zero is a deadline already past, so the wait ends at its next check.
  nextLoop_ = 0;
}

}  // namespace game
