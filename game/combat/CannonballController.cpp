/*
 * Flies a ball from muzzle to mark by time rather than by physics. Fire obtains a ball, pooled or
 * copied, and hands it to ShootAt, which places it and starts ShootRoutine on it. The routine
 * moves it each frame, then plays the effect, runs the callback, hides the mesh and releases the
 * object after a delay.
 */
#include "game/combat/CannonballController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

namespace game {

void CannonballController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Seconds(problems, "travelTime", travelTime, true);
}

// The points are taken by value because the routine outlives the call that started it, and
// references could dangle across its waits.
engine::Routine CannonballController::ShootRoutine(engine::Vec3 from, engine::Vec3 to, Landed callback) {
  const float h = ArcHeight(from, to);
  float elapsed = 0;
  // With travelTime 1 and frames of 0.25 s the ball is placed at 0, 0.25, 0.5 and 0.75 of the way.
  // The fraction stays below 1, so the exact landing point is set after the loop.
  while (elapsed < travelTime) {
    transform().SetPosition(BramoUtilities::ParabolicLerp(from, to, h, elapsed / travelTime));
    elapsed += engine::Time::deltaTime();
    co_await engine::NextFrame();
  }
  transform().SetPosition(to);
  if (engine::ParticleSystem* effect = hitEffect.Get()) effect->Play();
  if (callback) callback();
  if (engine::GameObject* m = mesh.Get()) m->SetActive(false);
  // A pooled ball goes back to its pool, which shows its mesh again for the next shot.
  StandardPoolable::Release(gameObject(), kLingerSeconds);
}

void CannonballController::ShootAt(const engine::Vec3& from, const engine::Vec3& to, Landed callback) {
  transform().SetPosition(from);
  StartRoutine(ShootRoutine(from, to, std::move(callback)));
}

CannonballController* CannonballController::Fire(const CannonballController& prefab, const engine::Vec3& from,
                                                 const engine::Vec3& to, Landed callback) {
  CannonballController* ball = nullptr;
  // A battle fires many: balls come from the stage's pool when it keeps one.
  if (Pool* pool = PoolingManager::PoolFor(prefab.gameObject()))
    if (StandardPoolable* pooled = pool->Request(from, prefab.transform().localRotation()))
      ball = pooled->GetComponent<CannonballController>();
  // Reached when there is no pool, when the pool gives nothing, or when the pooled object lacks
  // this component.
  if (!ball) {
    engine::GameObject* copy = engine::Instantiate(prefab.gameObject(), nullptr);
    copy->transform().SetPosition(from);
    copy->SetActive(true);
    ball = copy->GetComponent<CannonballController>();
  }
  if (ball) ball->ShootAt(from, to, std::move(callback));
  return ball;
}

}  // namespace game
