// ParticlePoolable: a pooled particle effect. It plays when handed out and goes
// back to its pool by itself once the effect has finished.
#pragma once

#include "engine/render/ParticleSystem.h"
#include "game/util/StandardPoolable.h"

namespace game {

class ParticlePoolable : public StandardPoolable {
  ENGINE_COMPONENT(ParticlePoolable)

 public:
  // The first effect on the object or its children, found when the component is created.
  engine::Ref<engine::ParticleSystem> particle;

  void Awake() override;
  // Raised by the effect (its stop action is set to call back) when its last particles are gone.
  void OnParticleSystemStopped() override;

 private:
  void PlayOnLeave(StandardPoolable& self);
};

}  // namespace game
