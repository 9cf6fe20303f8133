// OrbitCamController: a free camera that circles the captain at a set distance and
// angles, switched on and steered from the debug menu.
#pragma once

#include "engine/camera/VirtualCamera.h"
#include "game/core/MonoSingleton.h"

namespace game {

class OrbitCamController : public MonoSingleton<OrbitCamController> {
  ENGINE_COMPONENT(OrbitCamController)

 public:
  // Distance from the captain at zoom 1.
  static constexpr float kDistancePerZoom = 50.0f;
  // Slider value 1 turns this far around the captain, and this far above the horizon.
  static constexpr float kMaxXAngle = 360.0f;
  static constexpr float kMaxYAngle = 88.0f;
  // Priority while switched on: above every other camera of the game.
  static constexpr int kOnPriority = 100;
  static constexpr int kOffPriority = 0;
  // Closer than this to the captain the camera has no direction to look along.
  static constexpr float kMinLookDistance = 1e-3f;

  // The captain.
  engine::Ref<engine::Transform> target;
  float zoom = 1;
  float xAngle = 0;  // degrees about world up, from world forward
  float yAngle = 0;  // degrees above the horizon
  // This object's own virtual camera, found when created.
  engine::Ref<engine::VirtualCamera> vCam;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("target", target);
    v("zoom", zoom);
    v("xAngle", xAngle);
    v("yAngle", yAngle);
  }

  void Awake() override;
  void LateUpdate() override;

  // Slider values: `x` and `y` in [0, 1] become the two angles; `zoom` is used as given.
  void SetParameters(float newZoom, float x, float y);
  void Toggle(bool state);
};

}  // namespace game
