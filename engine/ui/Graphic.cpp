/*
 * Connects UI elements to the pointer system. A graphic makes sure it has a box when it wakes,
 * joins the EventSystem's list while enabled, and leaves it when disabled or destroyed. Tests of a
 * screen point go through that box. Images and labels add only the visiting of their own fields
 * here.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

Graphic::~Graphic() {
  // An index of -1 means the element is not listed. The engine may also be gone by now, and then
  // there is no list to leave.
  if (registryIndex_ == static_cast<size_t>(-1) || !Engine::HasCurrent()) return;
  if (EventSystem* events = Engine::Current().FindModule<EventSystem>()) events->Unregister(this);
}

RectTransform* Graphic::rectTransform() const {
  return GetComponent<RectTransform>();
}

Color Graphic::effectiveColor() const {
  Color c = color;
  // Group alpha multiplies the element's own: 0.5 here under a resolved 0.5 gives 0.25, and
  // `color` itself stays unchanged.
  c.a *= CanvasGroup::Resolve(gameObject()).alpha;
  return c;
}

bool Graphic::ContainsScreenPoint(Vec2 screen) const {
  const RectTransform* r = rectTransform();
  return r && RectTransformUtility::RectangleContainsScreenPoint(*r, screen);
}

void Graphic::Fields(FieldVisitor& v) {
  v("color", color);
  v("raycastTarget", raycastTarget);
}

void Graphic::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}
void Graphic::OnEnable() {
  EventSystem::Current().Register(this);
}
void Graphic::OnDisable() {
  EventSystem::Current().Unregister(this);
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("sprite", sprite);
  v("imageType", type);  // "type" names the component class in content files
  v("fillMethod", fillMethod);
  v("fillOrigin", fillOrigin);
  v("fillAmount", fillAmount);
  v("fillClockwise", fillClockwise);
  v("preserveAspect", preserveAspect);
}

void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("text", text);
  v("font", font);
  v("fontSize", fontSize);
  v("fontStyle", fontStyle);
  v("alignment", alignment);
  v("richText", richText);
  v("lineSpacing", lineSpacing);
  v("horizontalOverflow", horizontalOverflow);
  v("verticalOverflow", verticalOverflow);
  v("bestFit", bestFit);
  v("minFontSize", minFontSize);
  v("outlineColor", outlineColor);
  v("outlineWidth", outlineWidth);
  v("inlineSprites", inlineSprites);
}

}  // namespace engine::ui
