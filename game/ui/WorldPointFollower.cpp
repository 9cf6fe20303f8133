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
  auto* rect = GetComponent<engine::ui::RectTransform>();
  if (followed && rect) PlaceOverWorldPoint(*rect, followed->position() + worldOffset);
}

}  // namespace game
