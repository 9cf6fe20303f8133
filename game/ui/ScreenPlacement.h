// ScreenPlacement: puts a screen-canvas rectangle over the point where the main camera sees a world
// position, for labels and panels that belong to something in the world.
#pragma once

#include "engine/core/Math.h"

namespace engine::ui {
class RectTransform;
}

namespace game {

// Moves `rect` (a child of another rectangle on a screen canvas) so that its pivot lies over `world`
// on screen. False, and the rectangle left where it was, when there is no camera, the point is
// behind it, or the rectangle has no parent rectangle.
bool PlaceOverWorldPoint(engine::ui::RectTransform& rect, const engine::Vec3& world);

}  // namespace game
