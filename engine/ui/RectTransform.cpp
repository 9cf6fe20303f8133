/*
 * Turns anchors, offsets, scale and rotation into a box and a map from its own space to canvas
 * space. ComputeLayout recurses up to the root canvas, and ChildLayout then adds one level at a
 * time on the way back. The layout itself is not stored, only the look-ups of parent box and
 * canvas. Conversions from and to screen pixels work on that layout and fail off a screen canvas,
 * and moves in pixels write anchoredPosition alone.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

bool RectLayout::FromCanvas(Vec2 canvasPoint, Vec2& local) const {
  float det = axisX.x * axisY.y - axisY.x * axisX.y;
  // The determinant is zero when either axis is scaled to nothing, and then no inverse exists. The
  // limit is small enough for tiny scales: 0.001 on both axes gives 1e-6 and still passes.
  if (std::fabs(det) < 1e-12f) return false;
  Vec2 d = canvasPoint - origin;
  // Cramer's rule solves d = axisX * x + axisY * y. With axes (2,0) and (0,2) and d = (10,6), det
  // is 4 and the result is (5,3).
  local = {(d.x * axisY.y - axisY.x * d.y) / det, (axisX.x * d.y - d.x * axisX.y) / det};
  return true;
}

namespace {
// Where `rect`'s pivot lies in its parent's box before its anchoredPosition moves it: between the
// anchors, at the pivot's fraction of their span.
Vec2 AnchorReference(const Rect& parentBox, const RectTransform& rect) {
  const Vec2 lo = parentBox.min() + rect.anchorMin * parentBox.size();
  const Vec2 hi = parentBox.min() + rect.anchorMax * parentBox.size();
  // With equal anchors the span is zero and the pivot plays no part. For a parent from -100 to
  // 100, anchors 0 and 1 and pivot 0.25 give -50.
  return lo + (hi - lo) * rect.pivot;
}

bool OnScreenCanvas(const RectLayout& l) {
  return l.canvas && l.canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
}

bool ScreenToLocalIn(const RectLayout& l, Vec2 screen, Vec2& local) {
  if (!OnScreenCanvas(l)) return false;
  float scale = l.canvas->scaleFactor();
  if (scale <= 0) return false;
  // Pixels count from the canvas's bottom-left corner, while canvas space has its origin at the
  // pivot, hence the shift. At scale 2 with a corner of (-400,-300), pixel (100,50) becomes
  // (-350,-275).
  return l.FromCanvas(screen / scale + l.canvasRect.min(), local);
}

// A point of a box's own space in screen pixels; only for a box on a screen canvas.
Vec2 ToScreen(const RectLayout& l, Vec2 local) {
  return (l.ToCanvas(local) - l.canvasRect.min()) * l.canvas->scaleFactor();
}

// The layout of `rect`'s parent box; false when it has none.
bool ParentLayout(const RectTransform& rect, RectLayout& parent) {
  const RectTransform* p = rect.parentRect();
  if (p) parent = p->ComputeLayout();
  return p;
}
}  // namespace

RectLayout ChildLayout(const RectLayout& parent, const RectTransform& rect) {
  // Equal anchors leave sizeDelta as the size. Anchors 0 and 1 in a parent 200 wide with sizeDelta
  // -20 give 180.
  const Vec2 size = (rect.anchorMax - rect.anchorMin) * parent.rect.size() + rect.sizeDelta;
  const Vec2 pivotInParent = AnchorReference(parent.rect, rect) + rect.anchoredPosition;

  const Transform& t = rect.transform();
  const Vec3 scale = t.localScale();
  Vec2 ax{scale.x, 0}, ay{0, scale.y};
  const Quat q = t.localRotation();
  if (q != Quat(1, 0, 0, 0)) {
    // The box is flat, so only the angle of the turned x axis within the plane is kept.
    const Vec3 turned = q * Vec3(1, 0, 0);
    const float angle = std::atan2(turned.y, turned.x);
    const float c = std::cos(angle), s = std::sin(angle);
    ax = {c * scale.x, s * scale.x};
    ay = {-s * scale.y, c * scale.y};
  }

  RectLayout out;
  out.canvas = parent.canvas;
  out.canvasRect = parent.canvasRect;
  out.origin = parent.ToCanvas(pivotInParent);
  // The child's axes are expressed through the parent's, so scale and rotation build up down the
  // tree.
  out.axisX = parent.axisX * ax.x + parent.axisY * ax.y;
  out.axisY = parent.axisX * ay.x + parent.axisY * ay.y;
  // Starting at minus pivot times size puts the pivot at (0,0): width 100 with pivot 0.25 runs
  // from -25 to 75.
  out.rect = {-rect.pivot.x * size.x, -rect.pivot.y * size.y, size.x, size.y};
  return out;
}

void RectTransform::RefreshLookups() const {
  // While the stored version matches the tree's, both pointers are reused. The field's all-ones
  // start value forces a look-up on the first call.
  if (lookupsVersion_ == Transform::hierarchyVersion()) return;
  lookupsVersion_ = Transform::hierarchyVersion();
  parentRect_ = nullptr;
  for (Transform* t = transform().parent(); t && !parentRect_; t = t->parent())
    parentRect_ = t->gameObject().GetComponent<RectTransform>();
  ownCanvas_ = GetComponent<Canvas>();
}

RectTransform* RectTransform::parentRect() const {
  RefreshLookups();
  return parentRect_;
}

RectLayout RectTransform::ComputeLayout() const {
  RefreshLookups();
  RectLayout parent;
  const RectTransform* parentRt = parentRect_;
  if (parentRt) parent = parentRt->ComputeLayout();

  const Canvas* own = ownCanvas_;
  // A canvas is the root only if the boxes above it reached no canvas. A nested one is laid out
  // below like an ordinary child.
  if (own && !parent.canvas) {
    // A root canvas's box is the canvas itself; its anchors and offsets do not apply.
    Vec2 size = own->size();
    RectLayout root;
    root.canvas = own;
    root.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    root.canvasRect = root.rect;
    return root;
  }

  // With no parent box, `parent` is an empty box at the origin, so the size is sizeDelta and the
  // canvas stays null.
  return ChildLayout(parent, *this);
}

Rect RectTransform::rect() const {
  return ComputeLayout().rect;
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
  return ScreenToLocalIn(ComputeLayout(), screen, local);
}

bool RectTransform::LocalToScreen(Vec2 local, Vec2& screen) const {
  const RectLayout l = ComputeLayout();
  // This must come before ToScreen, which reads the canvas pointer without a check.
  if (!OnScreenCanvas(l)) return false;
  screen = ToScreen(l, local);
  return true;
}

void RectTransform::GetWorldCorners(std::array<Vec3, 4>& corners) const {
  const RectLayout l = ComputeLayout();
  const Vec2 lo = l.rect.min(), hi = l.rect.max();
  const Vec2 local[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
  for (size_t i = 0; i < 4; ++i) {
    if (OnScreenCanvas(l))
      corners[i] = Vec3(ToScreen(l, local[i]), 0);
    else if (l.canvas)
      corners[i] = l.canvas->transform().TransformPoint(Vec3(l.ToCanvas(local[i]), 0));
    else
      corners[i] = Vec3(l.ToCanvas(local[i]), 0);
  }
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

void RectTransform::Fields(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("pivot", pivot);
  v("anchoredPosition", anchoredPosition);
  v("sizeDelta", sizeDelta);
}

// Graphics and canvases add a box for themselves when they wake; a second one made by
// hand afterwards would be ignored, since every look-up finds the first.
void RectTransform::Awake() {
  for (const auto& c : gameObject().components())
    if (c.get() != this && dynamic_cast<const RectTransform*>(c.get())) {
      LogWarning("'" + gameObject().Path() + "' has more than one RectTransform; only the first is used");
      return;
    }
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen) {
  RectLayout l = rect.ComputeLayout();
  Vec2 local;
  return ScreenToLocalIn(l, screen, local) && l.rect.Contains(local);
}

bool RectTransformUtility::ScreenBounds(const RectTransform& rect, Rect& out) {
  const RectLayout l = rect.ComputeLayout();
  if (!OnScreenCanvas(l)) return false;
  const Vec2 lo = l.rect.min(), hi = l.rect.max();
  Vec2 low = ToScreen(l, lo), high = low;
  // All four corners count, because a rotated box may have its extremes at any of them: 100 by 20
  // turned a quarter becomes 20 by 100.
  for (Vec2 corner : {Vec2(lo.x, hi.y), hi, Vec2(hi.x, lo.y)}) {
    const Vec2 c = ToScreen(l, corner);
    low = glm::min(low, c);
    high = glm::max(high, c);
  }
  out = {low.x, low.y, high.x - low.x, high.y - low.y};
  return true;
}

bool RectTransformUtility::ScreenOf(const RectTransform& rect, Rect& out) {
  const RectLayout l = rect.ComputeLayout();
  if (!OnScreenCanvas(l)) return false;
  const Vec2 size = l.canvasRect.size() * l.canvas->scaleFactor();
  out = {0, 0, size.x, size.y};
  return true;
}

bool RectTransformUtility::MoveOnScreen(RectTransform& rect, Vec2 pixels) {
  RectLayout parent;
  Vec2 from, to;
  // Mapping two points and subtracting them cancels the origin and leaves a pure offset in the
  // parent's units: 10 pixels at scale 2 are 5 units in an unscaled parent. Both are mapped before
  // anything is written, so a failure moves nothing.
  if (!ParentLayout(rect, parent) || !ScreenToLocalIn(parent, {0, 0}, from) ||
      !ScreenToLocalIn(parent, pixels, to))
    return false;
  rect.anchoredPosition += to - from;
  return true;
}

bool RectTransformUtility::AnchoredPositionAt(const RectTransform& rect, Vec2 screen, Vec2& anchored) {
  RectLayout parent;
  Vec2 local;
  if (!ParentLayout(rect, parent) || !ScreenToLocalIn(parent, screen, local)) return false;
  // The reverse of ChildLayout, which adds anchoredPosition to this same reference point.
  anchored = local - AnchorReference(parent.rect, rect);
  return true;
}

bool RectTransformUtility::PlaceAtScreenPoint(RectTransform& rect, Vec2 screen) {
  return AnchoredPositionAt(rect, screen, rect.anchoredPosition);
}

bool RectTransformUtility::PlacementArea(const RectTransform& rect, Rect& out) {
  if (!ScreenOf(rect, out)) return false;
  Rect parentBox;
  if (const RectTransform* parent = rect.parentRect(); parent && ScreenBounds(*parent, parentBox)) {
    const Vec2 lo = glm::max(out.min(), parentBox.min()), hi = glm::min(out.max(), parentBox.max());
    // When the parent's box does not overlap the screen, the whole screen stays as the area.
    if (hi.x > lo.x && hi.y > lo.y) out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  return true;
}

bool RectTransformUtility::KeepInsideScreen(RectTransform& rect, float margin) {
  Rect box, area;
  if (!ScreenBounds(rect, box) || !PlacementArea(rect, area)) return false;
  // Works out the move along one axis. In an area from 0 to 800 with margin 10, a box at 780 of
  // size 40 ends at 820, past 790, and moves by -30. One of size 900 at 0 exceeds the room of 780
  // and moves by -50 to be centred.
  auto shift = [margin](float lo, float size, float areaLo, float areaSize) {
    const float room = areaSize - 2 * margin;
    if (size > room) return areaLo + areaSize * 0.5f - (lo + size * 0.5f);
    if (lo < areaLo + margin) return areaLo + margin - lo;
    if (lo + size > areaLo + areaSize - margin) return areaLo + areaSize - margin - (lo + size);
    return 0.0f;
  };
  const Vec2 d{shift(box.x, box.width, area.x, area.width), shift(box.y, box.height, area.y, area.height)};
  // A box already in place succeeds here even without a parent box, which MoveOnScreen would
  // refuse.
  if (d == Vec2(0, 0)) return true;
  return MoveOnScreen(rect, d);
}

}  // namespace engine::ui
