/*
 * Shows a unit's remaining health as an image fill, redrawn on the unit's damage event and turned
 * to the main camera each frame.
 */
#include "game/combat/HealthBarController.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/player/BaseUnit.h"
#include "game/ui/Billboard.h"

namespace game {

void HealthBarController::Fields(engine::FieldVisitor& v) {
  v("fillImage", fillImage);
}

void HealthBarController::Start() {
  owner = GetComponentInParent<BaseUnit>(true);
  if (BaseUnit* unit = owner.Get()) unit->UnitDamagedEvent.Add(this, &HealthBarController::OnDamaged);
  // Full until the first damage event, whatever health the unit has by then.
  if (engine::ui::Image* fill = fillImage.Get()) fill->fillAmount = 1;
}

void HealthBarController::OnDamaged(BaseUnit& unit, float /*damage*/, engine::Vec3 /*origin*/) {
  engine::ui::Image* fill = fillImage.Get();
  if (!fill) return;
  // 30 of 120 gives 0.25; health below zero shows as empty, and a maximum of 0 avoids the
  // division.
  fill->fillAmount = unit.maxHealth > 0 ? std::clamp(unit.currentHealth / unit.maxHealth, 0.0f, 1.0f) : 0.0f;
}

void HealthBarController::LateUpdate() {
  if (const engine::Camera* cam = engine::Camera::main()) FaceCamera(transform(), *cam);
}

}  // namespace game
