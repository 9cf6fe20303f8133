#include "game/util/ParticlePoolable.h"

namespace game {

void ParticlePoolable::Awake() {
  particle = GetComponentInChildren<engine::ParticleSystem>(true);
  if (engine::ParticleSystem* ps = particle.Get()) {
    ps->stopAction = engine::ParticleSystemStopAction::Callback;
    // Played on leaving the pool only, not whenever the copy is switched on.
    ps->playOnAwake = false;
  }
  PoolLeaveEvent.Add(this, &ParticlePoolable::PlayOnLeave);
}

void ParticlePoolable::PlayOnLeave(StandardPoolable&) {
  if (engine::ParticleSystem* ps = particle.Get()) ps->Play(true);
}

void ParticlePoolable::OnParticleSystemStopped() {
  Dispose();
}

}  // namespace game
