#include "game/screens/HarborHutPopUpController.h"

#include "engine/core/Transform.h"

namespace game {

void HarborHutPopUpController::LateUpdate() {
  if (!camera_) camera_ = engine::Camera::main();
  const engine::Camera* camera = camera_.Get();
  if (!camera) return;
  transform().SetRotation(engine::LookRotation(-camera->transform().forward()));
}

}  // namespace game
