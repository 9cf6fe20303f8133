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

  // The arc's height parameter of a ball fired downward (its top is half this above the line).
  static constexpr float kDownwardArc = 3;
  // How long the landed ball's object stays for its effect.
  static constexpr float kLingerSeconds = 3;

  engine::Ref<engine::ParticleSystem> hitEffect;
  float travelTime = 1;
  engine::Ref<engine::GameObject> mesh;

  void Fields(engine::FieldVisitor& v) override {
    v("hitEffect", hitEffect);
    v("travelTime", travelTime);
    v("mesh", mesh);
  }
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  // The flight, a routine on this ball: `callback` runs when it lands (when given).
  engine::Routine ShootRoutine(engine::Vec3 from, engine::Vec3 to, Landed callback);
  // Starts the flight on this ball; `callback` runs when it lands.
  void ShootAt(const engine::Vec3& from, const engine::Vec3& to, Landed callback);
  // A ball like `prefab` (from the stage's pool when it keeps one, else a copy) fired from `from`
  // to `to`; null when none could be made.
  static CannonballController* Fire(const CannonballController& prefab, const engine::Vec3& from,
                                    const engine::Vec3& to, Landed callback);
  // The arc height of a flight from `from` to `to`.
  static float ArcHeight(const engine::Vec3& from, const engine::Vec3& to) {
    return from.y > to.y ? kDownwardArc : 0;
  }
};

}  // namespace game
