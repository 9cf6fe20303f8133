#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

bool RectLayout::FromCanvas(Vec2 canvasPoint, Vec2& local) const {
  float det = axisX.x * axisY.y - axisY.x * axisX.y;
  if (std::fabs(det) < 1e-12f) return false;
  Vec2 d = canvasPoint - origin;
  local = {(d.x * axisY.y - axisY.x * d.y) / det, (axisX.x * d.y - d.x * axisX.y) / det};
  return true;
}

void RectTransform::RefreshLookups() const {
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
  if (own && !parent.canvas) {
    // A root canvas's box is the canvas itself; its anchors and offsets do not apply.
    Vec2 size = own->size();
    RectLayout root;
    root.canvas = own;
    root.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    root.canvasRect = root.rect;
    return root;
  }

  Vec2 parentMin = parent.rect.min(), parentSize = parent.rect.size();
  Vec2 anchorLo = parentMin + anchorMin * parentSize;
  Vec2 anchorHi = parentMin + anchorMax * parentSize;
  Vec2 size = (anchorMax - anchorMin) * parentSize + sizeDelta;
  Vec2 pivotInParent = anchorLo + (anchorHi - anchorLo) * pivot + anchoredPosition;

  const Transform& t = transform();
  Vec3 scale = t.localScale();
  Vec2 ax{scale.x, 0}, ay{0, scale.y};
  Quat q = t.localRotation();
  if (q != Quat(1, 0, 0, 0)) {
    Vec3 turned = q * Vec3(1, 0, 0);
    float angle = std::atan2(turned.y, turned.x);
    float c = std::cos(angle), s = std::sin(angle);
    ax = {c * scale.x, s * scale.x};
    ay = {-s * scale.y, c * scale.y};
  }

  RectLayout out;
  out.canvas = parent.canvas;
  out.canvasRect = parent.canvasRect;
  out.origin = parent.ToCanvas(pivotInParent);
  out.axisX = parent.axisX * ax.x + parent.axisY * ax.y;
  out.axisY = parent.axisX * ay.x + parent.axisY * ay.y;
  out.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return out;
}

Rect RectTransform::rect() const {
  return ComputeLayout().rect;
}

namespace {
bool OnScreenCanvas(const RectLayout& l) {
  return l.canvas && l.canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
}

bool ScreenToLocalIn(const RectLayout& l, Vec2 screen, Vec2& local) {
  if (!OnScreenCanvas(l)) return false;
  float scale = l.canvas->scaleFactor();
  if (scale <= 0) return false;
  return l.FromCanvas(screen / scale + l.canvasRect.min(), local);
}
}  // namespace

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
  return ScreenToLocalIn(ComputeLayout(), screen, local);
}

bool RectTransform::LocalToScreen(Vec2 local, Vec2& screen) const {
  RectLayout l = ComputeLayout();
  if (!OnScreenCanvas(l)) return false;
  screen = (l.ToCanvas(local) - l.canvasRect.min()) * l.canvas->scaleFactor();
  return true;
}

void RectTransform::GetWorldCorners(std::array<Vec3, 4>& corners) const {
  RectLayout l = ComputeLayout();
  Vec2 lo = l.rect.min(), hi = l.rect.max();
  const Vec2 local[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
  for (int i = 0; i < 4; ++i) {
    Vec2 c = l.ToCanvas(local[i]);
    if (OnScreenCanvas(l)) {
      Vec2 s = (c - l.canvasRect.min()) * l.canvas->scaleFactor();
      corners[static_cast<size_t>(i)] = Vec3(s, 0);
    } else if (l.canvas) {
      corners[static_cast<size_t>(i)] = l.canvas->transform().TransformPoint(Vec3(c, 0));
    } else {
      corners[static_cast<size_t>(i)] = Vec3(c, 0);
    }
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
  std::array<Vec3, 4> corners;
  rect.GetWorldCorners(corners);
  Vec2 lo(corners[0]), hi(corners[0]);
  for (const Vec3& c : corners) {
    lo = glm::min(lo, Vec2(c));
    hi = glm::max(hi, Vec2(c));
  }
  out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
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
  const RectTransform* parent = rect.parentRect();
  Vec2 from, to;
  if (!parent || !parent->ScreenToLocal({0, 0}, from) || !parent->ScreenToLocal(pixels, to)) return false;
  rect.anchoredPosition += to - from;
  return true;
}

bool RectTransformUtility::PlaceAtScreenPoint(RectTransform& rect, Vec2 screen) {
  Vec2 pivot;
  if (!rect.LocalToScreen({0, 0}, pivot)) return false;
  return MoveOnScreen(rect, screen - pivot);
}

bool RectTransformUtility::PlacementArea(const RectTransform& rect, Rect& out) {
  if (!ScreenOf(rect, out)) return false;
  Rect parentBox;
  if (const RectTransform* parent = rect.parentRect(); parent && ScreenBounds(*parent, parentBox)) {
    const Vec2 lo = glm::max(out.min(), parentBox.min()), hi = glm::min(out.max(), parentBox.max());
    if (hi.x > lo.x && hi.y > lo.y) out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  return true;
}

bool RectTransformUtility::KeepInsideScreen(RectTransform& rect, float margin) {
  Rect box, area;
  if (!ScreenBounds(rect, box) || !PlacementArea(rect, area)) return false;
  auto shift = [margin](float lo, float size, float areaLo, float areaSize) {
    const float room = areaSize - 2 * margin;
    if (size > room) return areaLo + areaSize * 0.5f - (lo + size * 0.5f);
    if (lo < areaLo + margin) return areaLo + margin - lo;
    if (lo + size > areaLo + areaSize - margin) return areaLo + areaSize - margin - (lo + size);
    return 0.0f;
  };
  const Vec2 d{shift(box.x, box.width, area.x, area.width), shift(box.y, box.height, area.y, area.height)};
  if (d == Vec2(0, 0)) return true;
  return MoveOnScreen(rect, d);
}

}  // namespace engine::ui
