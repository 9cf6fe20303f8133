/*
 * Projects world points through the main camera and uses the result to place or nudge canvas
 * rectangles. Both SeenOnScreen and ClearanceFromFigure pass their points through Steadied first,
 * so labels and the figures they avoid are measured in the same shake-free view. Margins are given
 * in canvas units and go through CanvasPixels, since the box and figure comparisons are in screen
 * pixels.
 */
#include "game/ui/ScreenPlacement.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

using engine::ui::Rect;
using engine::ui::RectTransformUtility;

namespace {

// A figure is drawn about this wide for its height.
constexpr float kFigureWidthPerHeight = 0.5f;

// Where `world` would stand for the main camera without its shake: what follows the world on screen
// (a prompt, a badge) holds still while a hit shakes the view, so a quick tap still lands on it.
engine::Vec3 Steadied(const engine::Camera& camera, const engine::Vec3& world) {
  const engine::CameraBrain& brain = engine::CameraBrain::Current();
  if (brain.activeImpulseCount() == 0 || !brain.ActiveVirtualCamera()) return world;
  const engine::CameraState& steady = brain.Output();
  const engine::Transform& shaken = camera.transform();
  // Takes the point into the steady camera's frame, then out through the shaken camera's. When the
  // shaken camera projects the result, its own shake cancels and the point lands where the steady
  // view would show it.
  return shaken.position() + shaken.rotation() * (glm::inverse(steady.rotation) * (world - steady.position));
}

}  // namespace

bool SeenOnScreen(const engine::Vec3& world, engine::Vec2& screen) {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return false;
  const engine::Vec3 onCamera = camera->WorldToScreenPoint(Steadied(*camera, world));
  if (onCamera.z <= 0) return false;
  screen = {onCamera.x, onCamera.y};
  return true;
}

float CanvasPixels(const engine::ui::RectTransform& rect, float units) {
  const engine::ui::Canvas* canvas = rect.canvas();
  return canvas ? units * canvas->scaleFactor() : units;
}

bool KeepOnScreen(engine::ui::RectTransform& rect) {
  return RectTransformUtility::KeepInsideScreen(rect, CanvasPixels(rect, kScreenEdgeMargin));
}

bool PlaceOverWorldPoint(engine::ui::RectTransform& rect, const engine::Vec3& world) {
  engine::Vec2 screen;
  // The test for a visible point comes first, so the rectangle is not touched when there is no
  // screen position to use.
  if (!SeenOnScreen(world, screen) || !RectTransformUtility::PlaceAtScreenPoint(rect, screen)) return false;
  KeepOnScreen(rect);
  return true;
}

engine::Vec2 ClearanceFromFigure(const engine::ui::RectTransform& rect, const engine::Vec3& feet,
                                 float height) {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return {0, 0};
  const engine::Vec3 low = camera->WorldToScreenPoint(Steadied(*camera, feet));
  const engine::Vec3 high = camera->WorldToScreenPoint(Steadied(*camera, feet + engine::Vec3(0, height, 0)));
  // Both ends must lie in front of the camera, as a mirrored projection of either would give a
  // false height.
  if (low.z <= 0 || high.z <= 0) return {0, 0};
  Rect box, area;
  if (!RectTransformUtility::ScreenBounds(rect, box) || !RectTransformUtility::PlacementArea(rect, area))
    return {0, 0};

  // Uses the slanted length, so a tilted view keeps the figure's size. At 200 pixels tall the half
  // width is 50.
  const float tall = std::hypot(high.x - low.x, high.y - low.y);
  const float halfWidth = tall * kFigureWidthPerHeight * 0.5f;
  const float figureLeft = std::min(low.x, high.x) - halfWidth,
              figureRight = std::max(low.x, high.x) + halfWidth;
  const float figureBottom = std::min(low.y, high.y), figureTop = std::max(low.y, high.y);
  const float margin = CanvasPixels(rect, kScreenEdgeMargin);
  // The margin counts as part of the figure, so a box closer than that already overlaps; one
  // exactly a margin away does not.
  const bool overlaps = box.x < figureRight + margin && box.x + box.width > figureLeft - margin &&
                        box.y < figureTop + margin && box.y + box.height > figureBottom - margin;
  if (!overlaps) return {0, 0};

  // With a figure from 300 to 500, a margin of 16 and a box 100 tall at y 450, up is 66 and down
  // is -266.
  const float up = figureTop + margin - box.y;                      // bottom edge just over the head
  const float down = figureBottom - margin - (box.y + box.height);  // top edge just under the feet
  const bool roomAbove = box.y + box.height + up <= area.y + area.height - margin;
  const bool roomBelow = box.y + down >= area.y + margin;
  // Up is preferred, and is also the answer when neither direction has room.
  return {0, roomAbove || !roomBelow ? up : down};
}

}  // namespace game
