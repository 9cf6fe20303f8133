/*
 * Awake hides everything and turns the decals, and Start switches on the one that fits onLower.
 * From then on the cradle alone decides what shows: Expose activates it and starts the marker's
 * pulse, Repair stops the pulse and hides it again.
 */
#include "game/combat/SurfaceRepairTarget.h"

#include "engine/core/Random.h"
#include "engine/tween/TweenShortcuts.h"

namespace game {

void SurfaceRepairTarget::Awake() {
  BaseRepairTarget::Awake();
  if (engine::GameObject* cradle = meshCradle.Get()) cradle->SetActive(false);
  // Both decals get the same random turn, so no two spots look alike.
  const engine::Quat yaw = engine::Euler(0, engine::Random::Range(0.0f, 360.0f), 0);
  for (const engine::Ref<engine::GameObject>& decal : {deckVisual, hullVisual}) {
    if (engine::GameObject* d = decal.Get()) {
      d->SetActive(false);
      d->transform().SetLocalRotation(d->transform().localRotation() * yaw);
    }
  }
  // The authored scale is kept as the pulse's base and as the value Repair restores.
  if (const engine::Transform* m = marker.Get()) markerScale_ = m->localScale();
}

void SurfaceRepairTarget::Start() {
  BaseRepairTarget::Start();
  if (engine::GameObject* d = (onLower ? hullVisual : deckVisual).Get()) d->SetActive(true);
}

void SurfaceRepairTarget::Expose() {
  if (engine::GameObject* cradle = meshCradle.Get()) cradle->SetActive(true);
  if (engine::ParticleSystem* effect = hitEffect.Get()) effect->Play();
  if (engine::Transform* m = marker.Get()) {
    // The old tween is killed and the scale reset first; otherwise a repeated exposure would start
    // from a half-grown marker and leave two loops running on it.
    pulse_.Kill();
    m->SetLocalScale(markerScale_);
    pulse_ = engine::tween::Scale(*m, markerScale_ * kMarkerPulse, kMarkerPulseSeconds)
                 .SetEase(engine::Ease::InOutSine)
                 .SetLoops(-1, engine::LoopType::Yoyo);
  }
}

void SurfaceRepairTarget::Repair() {
  pulse_.Kill();
  if (engine::Transform* m = marker.Get()) m->SetLocalScale(markerScale_);
  if (engine::GameObject* cradle = meshCradle.Get()) cradle->SetActive(false);
}

}  // namespace game
