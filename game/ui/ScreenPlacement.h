// ScreenPlacement: puts a screen-canvas rectangle over the point where the main camera sees a world
// position, for labels and panels that belong to something in the world, and keeps it readable:
// inside the screen, and clear of a figure standing in the world.
#pragma once

#include "engine/core/Math.h"

namespace engine::ui {
class RectTransform;
}

namespace game {

// Room kept between a placed box and the screen's edges, in canvas units (the reference screen is
// 1080 wide).
inline constexpr float kScreenEdgeMargin = 16;

// Where the main camera sees `world`, in screen pixels; false when there is no camera or the point
// is behind it (where the projection mirrors).
bool SeenOnScreen(const engine::Vec3& world, engine::Vec2& screen);

// `units` of the canvas `rect` is drawn on, in screen pixels (as many pixels off every canvas).
float CanvasPixels(const engine::ui::RectTransform& rect, float units);

// Moves `rect` as little as needed for its whole box to lie kScreenEdgeMargin inside the screen and
// inside its parent's box; false when it is not on a screen canvas or has no parent rectangle.
bool KeepOnScreen(engine::ui::RectTransform& rect);

// Places `rect` (a child of another rectangle on a screen canvas) with its pivot over the point where
// the main camera sees `world`, then keeps it on the screen. False, and the rectangle left where it
// was, when there is no camera, the point is behind it, or the rectangle has no parent rectangle.
bool PlaceOverWorldPoint(engine::ui::RectTransform& rect, const engine::Vec3& world);

// How far (screen pixels) a placed `rect` has to move up, or down where up has no room (on the
// screen and in its parent's box), to stop covering what the main camera sees of an upright figure
// from `feet` to `feet + height` up; zero when it covers nothing, the figure cannot be seen or the
// rectangle is not on a screen canvas.
engine::Vec2 ClearanceFromFigure(const engine::ui::RectTransform& rect, const engine::Vec3& feet,
                                 float height);

}  // namespace game
