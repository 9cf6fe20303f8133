/*
 * Each late update adds worldOffset to the target's position and has the rectangle placed over
 * that point, doing nothing while either one is absent.
 */
#include "game/ui/WorldPointFollower.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ScreenPlacement.h"

namespace game {

void WorldPointFollower::LateUpdate() {
  Follow();
}

void WorldPointFollower::Follow() {
  const engine::Transform* followed = target.Get();
  if (!rect_) rect_ = GetComponent<engine::ui::RectTransform>();
  if (engine::ui::RectTransform* rect = rect_.Get(); followed && rect)
    PlaceOverWorldPoint(*rect, followed->position() + worldOffset);
}

}  // namespace game
