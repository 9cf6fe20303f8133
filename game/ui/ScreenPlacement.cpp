#include "game/ui/ScreenPlacement.h"

#include "engine/camera/Camera.h"
#include "engine/ui/RectTransform.h"

namespace game {

bool PlaceOverWorldPoint(engine::ui::RectTransform& rect, const engine::Vec3& world) {
  const engine::Camera* camera = engine::Camera::main();
  engine::ui::RectTransform* parent = rect.parentRect();
  if (!camera || !parent) return false;
  const engine::Vec3 onCamera = camera->WorldToScreenPoint(world);
  if (onCamera.z <= 0) return false;  // behind the camera the projection mirrors
  const engine::Vec2 screen(onCamera.x, onCamera.y);
  engine::Vec2 local;
  if (!parent->ScreenToLocal(screen, local)) return false;
  const engine::ui::Rect box = parent->rect();
  const engine::Vec2 anchorLo = box.min() + rect.anchorMin * box.size();
  const engine::Vec2 anchorHi = box.min() + rect.anchorMax * box.size();
  rect.anchoredPosition = local - (anchorLo + (anchorHi - anchorLo) * rect.pivot);
  return true;
}

}  // namespace game
