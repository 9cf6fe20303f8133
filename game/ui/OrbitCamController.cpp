/*
 * Places the camera on a sphere around the captain and turns it to face him. SetParameters and
 * Toggle only store values and a priority; LateUpdate reads the stored angles and zoom each frame,
 * so a change shows on its next run.
 */
#include "game/ui/OrbitCamController.h"

#include "engine/core/Transform.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/util/ContentBounds.h"

namespace game {

void OrbitCamController::Awake() {
  Register();
  if (IsStray()) return;
  vCam = GetComponent<engine::VirtualCamera>();
}

void OrbitCamController::SetParameters(float newZoom, float x, float y) {
  zoom = newZoom;
  // Slider values of 0.5 and 0.5 give 180 degrees around and 44 degrees up.
  xAngle = x * kMaxXAngle;
  yAngle = y * kMaxYAngle;
}

void OrbitCamController::Toggle(bool state) {
  if (engine::VirtualCamera* cam = vCam.Get()) cam->priority = state ? kOnPriority : kOffPriority;
}

void OrbitCamController::LateUpdate() {
  const engine::Transform* captain = target.Get();
  if (!captain) return;
  engine::Vec3 local = WorldTransformExtensions::GetWorldLocalPosition(*captain);
  engine::Vec3 dir = engine::AngleAxis(xAngle, engine::kUp) * engine::kForward;
  // The direction is still horizontal here, so the cross product with up cannot vanish; the tilt
  // has to come after it.
  engine::Vec3 axis = glm::normalize(glm::cross(dir, engine::kUp));
  dir = engine::AngleAxis(yAngle, axis) * dir;
  engine::Transform& self = transform();
  WorldTransformExtensions::SetWorldLocalPosition(self,
                                                  local + glm::normalize(dir) * zoom * kDistancePerZoom);
  // Measured after the move, so the view matches the new position.
  engine::Vec3 look = captain->position() - self.position();
  // At zoom 0 the camera sits on the captain (up to rounding through the world-local frame):
  // keep the last view rather than turning along rounding noise.
  if (glm::length(look) > kMinLookDistance) self.SetRotation(engine::LookRotation(look, engine::kUp));
}

void OrbitCamController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "zoom", zoom, 0.0f, 1000.0f);
}

}  // namespace game
