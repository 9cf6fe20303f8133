// RectTransform: the 2D box of a UI element, placed by anchors inside its parent's
// box (or the canvas), and the helpers that map screen points into boxes.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges count as inside.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where an element's box lies: its rect in its own space and the map from that space to canvas space.
struct RectLayout {
  Rect rect;
  Vec2 origin{0, 0};
  Vec2 axisX{1, 0};
  Vec2 axisY{0, 1};
  const Canvas* canvas = nullptr;  // the root canvas; null outside every canvas
  Rect canvasRect;                 // the root canvas's box, in canvas space

  Vec2 ToCanvas(Vec2 local) const { return origin + axisX * local.x + axisY * local.y; }
  // False when the element is scaled to nothing.
  bool FromCanvas(Vec2 canvasPoint, Vec2& local) const;
};

// It sits beside the object's Transform: the box's position comes from anchors and
// anchoredPosition only, while the Transform's local scale and rotation about z scale
// and turn the box around its pivot.
//
// Canvas space is the root canvas's own box, with its pivot at the origin. Screen
// points are pixels with the origin at the bottom-left corner, y up.
class RectTransform final : public Component {
  ENGINE_COMPONENT(RectTransform)

 public:
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's box
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};       // fraction of this box it turns and scales around
  Vec2 anchoredPosition{0, 0};  // pivot's offset from the anchors' reference point
  Vec2 sizeDelta{100, 100};     // size beyond the span of the anchors

  // This box in its own space: the pivot is the origin.
  Rect rect() const;
  RectLayout ComputeLayout() const;
  // The nearest ancestor with a RectTransform, skipping plain objects.
  RectTransform* parentRect() const;
  // The outermost canvas this element is in.
  const Canvas* canvas() const { return ComputeLayout().canvas; }

  // Bottom-left, top-left, top-right, bottom-right. On a screen canvas these are
  // screen pixels (z = 0); on a world canvas, world positions; outside a canvas, canvas space.
  void GetWorldCorners(std::array<Vec3, 4>& corners) const;
  // A screen pixel in this box's own space; false on a world canvas (that needs a camera) or outside a
  // canvas.
  bool ScreenToLocal(Vec2 screen, Vec2& local) const;
  bool LocalToScreen(Vec2 local, Vec2& screen) const;

  // Stretches the box over the whole parent box with no margins.
  void Stretch();

  void Fields(FieldVisitor& v) override;
  void Awake() override;

 private:
  // The parent box and this object's own canvas, looked up once per shape of the tree: layouts are
  // computed many times a frame, and each lookup is a search of an object's components.
  void RefreshLookups() const;
  mutable uint64_t lookupsVersion_ = ~uint64_t{0};
  mutable RectTransform* parentRect_ = nullptr;
  mutable const Canvas* ownCanvas_ = nullptr;
};

// The layout RectTransform::ComputeLayout gives `rect`, from its parent box's layout: the UI's draw walk
// carries layouts down the tree with it instead of recomputing every ancestor for every element.
RectLayout ChildLayout(const RectLayout& parent, const RectTransform& rect);

// Helpers on screen points; world-to-screen needs a camera and lives with it.
struct RectTransformUtility {
  // The point in `rect`'s own space (pivot at origin); false when it cannot be mapped.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, Vec2& local) {
    return rect.ScreenToLocal(screen, local);
  }
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen);

  // The smallest screen-aligned box (pixels) around `rect` as drawn; false off a screen canvas.
  static bool ScreenBounds(const RectTransform& rect, Rect& out);
  // The screen its root canvas covers, in pixels from the bottom-left; false off a screen canvas.
  static bool ScreenOf(const RectTransform& rect, Rect& out);
  // Moves `rect` (through its anchoredPosition) by `pixels` on screen; false, and nothing moved,
  // when it is not on a screen canvas or has no parent box.
  static bool MoveOnScreen(RectTransform& rect, Vec2 pixels);
  // The anchoredPosition that puts `rect`'s pivot over the screen pixel `screen`, whatever its anchors
  // and pivot and however many screen pixels a canvas unit is: the one way to find a box's place at a
  // screen point. `rect` is not moved; false as MoveOnScreen.
  static bool AnchoredPositionAt(const RectTransform& rect, Vec2 screen, Vec2& anchored);
  // Moves `rect` there; false, and nothing moved, as MoveOnScreen.
  static bool PlaceAtScreenPoint(RectTransform& rect, Vec2 screen);
  // Where `rect` may be placed, in pixels: the screen, and of that the part its parent's box covers
  // (a parent inset from the screen's edges keeps a safe area); false off a screen canvas.
  static bool PlacementArea(const RectTransform& rect, Rect& out);
  // Moves `rect` as little as needed for its whole box to lie `margin` pixels inside the screen and
  // inside its parent's box (a parent inset from the screen's edges keeps a safe area); a box too big
  // for that is centred on the area along that axis. False as MoveOnScreen.
  static bool KeepInsideScreen(RectTransform& rect, float margin = 0);
};

}  // namespace engine::ui
