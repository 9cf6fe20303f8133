// HarborHutPopUpController: a small pop-up over the harbor hut that always faces the camera.
#pragma once

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"

namespace game {

class HarborHutPopUpController : public engine::Component {
  ENGINE_COMPONENT(HarborHutPopUpController)

 public:
  void LateUpdate() override;

 private:
  engine::Ref<engine::Camera> camera_;
};

}  // namespace game
