/*
 * Turns presses, clicks and focus changes into the state of buttons, toggles, sliders, dropdowns
 * and text fields. Click handlers pass through IsInteractable before they change a value, so a
 * locked control ignores the player, while the setters called from code make no such check.
 * Setters come in pairs: the WithoutNotify form stores the constrained value, and its partner also
 * raises onValueChanged, but only if the stored value really changed. Disabling a control clears
 * its momentary state and keeps its value.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

// ---------------------------------------------------------------- Selectable

bool Selectable::IsInteractable() const {
  // The control's own flags come first, so the canvas groups are consulted only when those pass.
  return interactable && isActiveAndEnabled() && CanvasGroup::Resolve(gameObject()).interactable;
}

void Selectable::OnPointerDown(const PointerEventData&) {
  pressed_ = IsInteractable();
}
void Selectable::OnPointerUp(const PointerEventData&) {
  pressed_ = false;
}
void Selectable::OnDisable() {
  // Cleared here so that a control switched off while held does not come back still pressed.
  pressed_ = false;
}

void Selectable::Fields(FieldVisitor& v) {
  v("interactable", interactable);
  v("targetGraphic", targetGraphic);
}

// ---------------------------------------------------------------- Button

void Button::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) onClick.Raise();
}

// ---------------------------------------------------------------- Toggle

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  // The checkmark is set even when the value stays the same, so this call can bring it back in
  // step; SetIsOn returns early in that case.
  if (Graphic* g = checkmark.Get()) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Raise(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("isOn", isOn_);
  v("checkmark", checkmark);
}

// ---------------------------------------------------------------- Slider

float Slider::Constrain(float v) const {
  // std::clamp needs its low bound first, so a slider set from 10 down to 0 is clamped between 0
  // and 10.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Constrain(v);
}

void Slider::SetValue(float v) {
  float c = Constrain(v);
  // The constrained value is compared, so dragging past the end raises nothing: at 1 in a range of
  // 0 to 1, a request for 1.7 becomes 1 again.
  if (c == value_) return;
  value_ = c;
  onValueChanged.Raise(c);
}

float Slider::normalizedValue() const {
  // An empty range has no meaningful fraction, and dividing by its length would be a division by
  // zero.
  if (maxValue == minValue) return 0;
  return mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("minValue", minValue);
  v("maxValue", maxValue);
  v("wholeNumbers", wholeNumbers);
  v("value", value_);
}

// ---------------------------------------------------------------- Dropdown

void Dropdown::RefreshCaption() {
  Text* caption = captionText.Get();
  // The options are public and can shrink after value_ was set. An index past the end leaves the
  // caption as it was.
  if (caption && static_cast<size_t>(value_) < options.size())
    caption->text = options[static_cast<size_t>(value_)];
}

void Dropdown::SetValueWithoutNotify(int index) {
  // With three options, index 7 becomes 2. With none, last is held at 0 rather than -1, which
  // keeps the clamp bounds in order.
  int last = std::max(0, static_cast<int>(options.size()) - 1);
  value_ = std::clamp(index, 0, last);
  RefreshCaption();
}

void Dropdown::SetValue(int index) {
  int before = value_;
  SetValueWithoutNotify(index);
  if (value_ != before) onValueChanged.Raise(value_);
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) expanded_ = !expanded_;
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  expanded_ = false;
}

void Dropdown::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("options", options);
  v("value", value_);
  v("captionText", captionText);
}

// ---------------------------------------------------------------- InputField

namespace {
// Byte length of the first `limit` UTF-8 characters of `s`.
size_t Utf8Prefix(std::string_view s, int limit) {
  int chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and do not count. With limit 2, the bytes 6E
    // C3 A9 21 stop at the fourth, giving length 3, so no character is split.
    bool lead = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (lead && chars++ == limit) return i;
  }
  return s.size();
}
}  // namespace

bool InputField::Assign(std::string_view text) {
  // Cutting before the comparison means that text typed past a full field counts as no change.
  if (characterLimit > 0) text = text.substr(0, Utf8Prefix(text, characterLimit));
  if (text == text_) return false;
  text_.assign(text);
  if (Text* shown = textComponent.Get()) shown->text = text_;
  return true;
}

void InputField::SetTextWithoutNotify(std::string_view text) {
  Assign(text);
}

void InputField::SetText(std::string_view text) {
  if (Assign(text)) onValueChanged.Raise(text_);
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  EventSystem::Current().SetSelected(&gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the selection is touched: if that leads back into OnDeselect, the guard above
  // returns and onEndEdit is raised once. The selection is dropped only if this field still holds
  // it, so a newly selected object keeps its place.
  focused_ = false;
  EventSystem& events = EventSystem::Current();
  if (events.currentSelected() == &gameObject()) events.SetSelected(nullptr);
  onEndEdit.Raise(text_);
}

void InputField::OnPointerClick(const PointerEventData&) {
  ActivateInputField();
}
void InputField::OnDeselect() {
  DeactivateInputField();
}

// Turning the field off drops the focus quietly: the edit was abandoned, not finished.
void InputField::OnDisable() {
  Selectable::OnDisable();
  focused_ = false;
}

void InputField::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("text", text_);
  v("characterLimit", characterLimit);
  v("textComponent", textComponent);
}

}  // namespace engine::ui
