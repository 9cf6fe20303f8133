/*
 * Gives a UI canvas its scale and size and combines the group settings that fade or lock a
 * subtree. Layout and hit testing ask size() and scaleFactor(), which answer from the render mode,
 * the screen and a cached scale. Enabling and disabling keep the canvas in the current
 * EventSystem's list, which hit testing relies on.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

Canvas::~Canvas() {
  // An index of -1 means the canvas is in no list. The engine may already be gone at shutdown, so
  // it is checked before the module is looked up.
  if (registryIndex_ == static_cast<size_t>(-1) || !Engine::HasCurrent()) return;
  if (EventSystem* events = Engine::Current().FindModule<EventSystem>()) events->Unregister(this);
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float matchWidthOrHeight) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  float logWidth = std::log2(screen.x / reference.x);
  float logHeight = std::log2(screen.y / reference.y);
  float t = mathf::Clamp01(matchWidthOrHeight);
  // With logs, doubling and halving cancel out: a 2160x960 screen against a 1080x1920 reference
  // gives logs 1 and -1, so a match of 0.5 yields scale 1, where a plain average of 2 and 0.5
  // would give 1.25.
  return std::exp2(logWidth + (logHeight - logWidth) * t);
}

float Canvas::scaleFactor() const {
  if (renderMode == CanvasRenderMode::WorldSpace) return 1;
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScale > 0 ? constantScale : 1;
  const Vec2 screen = Screen::size();
  // A new input to ScaleFor must join this test and the copies below, or a stale scale is
  // returned.
  if (screen != scaledScreen_ || referenceResolution != scaledReference_ ||
      matchWidthOrHeight != scaledMatch_) {
    scale_ = ScaleFor(screen, referenceResolution, matchWidthOrHeight);
    scaledScreen_ = screen;
    scaledReference_ = referenceResolution;
    scaledMatch_ = matchWidthOrHeight;
  }
  return scale_;
}

Vec2 Canvas::size() const {
  if (renderMode == CanvasRenderMode::WorldSpace) {
    const RectTransform* r = GetComponent<RectTransform>();
    return r ? r->sizeDelta : Vec2(0, 0);
  }
  return Screen::size() / scaleFactor();
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::Fields(FieldVisitor& v) {
  v("renderMode", renderMode);
  v("sortingOrder", sortingOrder);
  v("scaleMode", scaleMode);
  v("referenceResolution", referenceResolution);
  v("matchWidthOrHeight", matchWidthOrHeight);
  v("constantScale", constantScale);
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}
void Canvas::OnEnable() {
  EventSystem::Current().Register(this);
}
void Canvas::OnDisable() {
  EventSystem::Current().Unregister(this);
}

// ---------------------------------------------------------------- CanvasGroup

GroupState CanvasGroup::Resolve(const GameObject& object) {
  GroupState state;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    bool stop = false;
    for (const auto& c : t->gameObject().components()) {
      auto* g = dynamic_cast<const CanvasGroup*>(c.get());
      if (!g || !g->enabled()) continue;
      state.alpha *= g->alpha;
      state.interactable = state.interactable && g->interactable;
      state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
      stop = stop || g->ignoreParentGroups;
    }
    // Checked after the whole component list, so every enabled group on this object still counts.
    if (stop) break;
  }
  return state;
}

void CanvasGroup::Fields(FieldVisitor& v) {
  v("alpha", alpha);
  v("interactable", interactable);
  v("blocksRaycasts", blocksRaycasts);
  v("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace engine::ui
