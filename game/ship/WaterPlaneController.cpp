/*
 * Moves the water surface along with the captain each frame, and swaps it for a coloured box while
 * an override colour is set. Awake starts with the water shown, and SetOverrideColor keeps the two
 * in opposite states.
 */
#include "game/ship/WaterPlaneController.h"

#include "engine/core/GameObject.h"
#include "game/player/PlayerController.h"

namespace game {

void WaterPlaneController::Awake() {
  Register();
  if (IsStray()) return;
  if (engine::Transform* water = waterCradle.Get()) water->gameObject().SetActive(true);
  if (engine::Transform* box = boxCradle.Get()) box->gameObject().SetActive(false);
}

void WaterPlaneController::LateUpdate() {
  engine::Transform* water = waterCradle.Get();
  const engine::Transform* captain = player.Get();
  if (!captain)
    if (const PlayerController* controller = PlayerController::instance.Get())
      captain = &controller->transform();
  if (!water || !captain) return;
  const engine::Transform* frame = water->parent();
  // SetLocalPosition works in the parent's frame, so the captain's world position is converted
  // first; without a parent the two frames agree.
  const engine::Vec3 at = frame ? frame->InverseTransformPoint(captain->position()) : captain->position();
  // Height stays at the parent's zero, so a climbing captain does not lift the sea.
  water->SetLocalPosition({at.x, 0.0f, at.z});
}

float WaterPlaneController::GetWaterLimit() const {
  const engine::Transform* water = waterCradle.Get();
  return water ? water->position().y : transform().position().y;
}

void WaterPlaneController::SetOverrideColor(ColorOverride cOverride) {
  const bool on = cOverride != ColorOverride::Default;
  if (engine::Transform* water = waterCradle.Get()) water->gameObject().SetActive(!on);
  if (engine::Transform* box = boxCradle.Get()) box->gameObject().SetActive(on);
  if (BramoMaterialOverrider* overrider = boxOverrider.Get()) {
    overrider->SetPulseColor(OverrideColor(cOverride));
    overrider->SetPulse(on ? 1.0f : 0.0f);
  }
}

}  // namespace game
