// CannonballController: the ball a deck cannon's crew shot or an enemy cannon fires. It flies from
// the muzzle to its mark along an arc (straight when fired level or upward), lands with its effect
// and calls back, and its object goes a little later so the effect can finish.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"

namespace game {

class CannonballController : public engine::Component {
  ENGINE_COMPONENT(CannonballController)

 public:
  using Landed = std::function<void()>;

  engine::Ref<engine::ParticleSystem> hitEffect;
  float travelTime = 1;
  engine::Ref<engine::GameObject> mesh;

  void Fields(engine::FieldVisitor& v) override {
    v("hitEffect", hitEffect);
    v("travelTime", travelTime);
    v("mesh", mesh);
  }

  // Starts the flight on this ball; `callback` runs when it lands.
  void ShootAt(const engine::Vec3& /*from*/, const engine::Vec3& /*to*/, Landed /*callback*/) {}
};

}  // namespace game
