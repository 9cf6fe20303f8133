/*
 * Gives a coin a random starting angle and keeps it turning; collecting is left to the base class.
 */
#include "game/economy/DoubloonController.h"

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/util/StandardPoolable.h"

namespace game {

void DoubloonController::Fields(engine::FieldVisitor& v) {
  BaseCollectable::Fields(v);
  v("meshCradle", meshCradle);
}

void DoubloonController::Awake() {
  BaseCollectable::Awake();
  const StandardPoolable* pooled = GetComponent<StandardPoolable>();
  // A coin with a pool gets its angle in OnTakenFromPool instead.
  if (!pooled || !pooled->pool) RandomStart();
}

void DoubloonController::OnTakenFromPool() {
  BaseCollectable::OnTakenFromPool();
  RandomStart();
}

void DoubloonController::RandomStart() {
  if (engine::Transform* mesh = meshCradle.Get())
    mesh->SetLocalEulerAngles(engine::Vec3(0, static_cast<float>(engine::Random::Range(0, 360)), 0));
}

void DoubloonController::Update() {
  // Scaled by frame time, so the speed holds at any frame rate: 0.02 seconds turns it 3.6 degrees.
  if (engine::Transform* mesh = meshCradle.Get())
    mesh->Rotate(engine::Vec3(0, kSpinSpeed * engine::Time::deltaTime(), 0));
}

}  // namespace game
