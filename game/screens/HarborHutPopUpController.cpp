/*
 * Turns the pop-up toward the main camera in LateUpdate, looking the camera up again whenever its
 * reference is empty.
 */
#include "game/screens/HarborHutPopUpController.h"

#include "engine/core/Transform.h"
#include "game/ui/Billboard.h"

namespace game {

void HarborHutPopUpController::LateUpdate() {
  if (!camera_) camera_ = engine::Camera::main();
  const engine::Camera* camera = camera_.Get();
  if (!camera) return;
  FaceCamera(transform(), *camera);
}

}  // namespace game
