// WaterPlaneController: the sea surface, kept under the captain as the world streams past, and the
// plain coloured box the debug colour tool shows instead of it.
#pragma once

#include "engine/core/Transform.h"
#include "game/core/MonoSingleton.h"
#include "game/util/BramoMaterialOverrider.h"
#include "game/util/ColorOverride.h"

namespace game {

class WaterPlaneController : public MonoSingleton<WaterPlaneController> {
  ENGINE_COMPONENT(WaterPlaneController)

 public:
  // The water surface.
  engine::Ref<engine::Transform> waterCradle;
  // Shown instead of the water by the debug colour tool.
  engine::Ref<engine::Transform> boxCradle;
  engine::Ref<BramoMaterialOverrider> boxOverrider;
  // The captain; found through his controller when not set.
  engine::Ref<engine::Transform> player;

  void Fields(engine::FieldVisitor& v) override {
    v("waterCradle", waterCradle);
    v("boxCradle", boxCradle);
    v("boxOverrider", boxOverrider);
    v("player", player);
  }

  void Awake() override;
  // After every update has moved the world: the water goes under the captain, in the frame of
  // the water's parent (the world-local frame when it hangs under the world anchor).
  void LateUpdate() override;

  // World y of the water surface.
  float GetWaterLimit() const;
  // Any colour but Default hides the water and shows the box glowing in that colour.
  void SetOverrideColor(ColorOverride cOverride);
};

}  // namespace game
