// HealthBarController: the small health bar over a unit (the captain, a bandit): its fill follows
// the unit's hit points and it keeps facing the camera.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {
class Image;
}  // namespace engine::ui

namespace game {

class BaseUnit;

class HealthBarController : public engine::Component {
  ENGINE_COMPONENT(HealthBarController)

 public:
  engine::Ref<engine::ui::Image> fillImage;
  // The unit among the bar's ancestors, found when first started.
  engine::Ref<BaseUnit> owner;

  void Fields(engine::FieldVisitor& v) override;

  void Start() override;
  void LateUpdate() override;

 private:
  void OnDamaged(BaseUnit& unit, float damage, engine::Vec3 origin);
};

}  // namespace game
