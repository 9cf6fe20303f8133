/*
 * Implements the controls a player presses: button, toggle, slider, dropdown and text field, on a
 * shared base that tracks the press and decides whether input counts. Clicks end in value setters
 * that store the new state first and raise an event only if it changed; the WithoutNotify forms
 * raise none. The dropdown builds its list as fresh objects when opened and destroys them when
 * closed. The text field ties its focus to the EventSystem's selection, so selecting something
 * else ends the edit.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

// ---------------------------------------------------------------- Selectable

bool Selectable::IsInteractable() const {
  // The control's own flag, its active state and the canvas groups must all allow input.
  return interactable && isActiveAndEnabled() && CanvasGroup::Resolve(gameObject()).interactable;
}

void Selectable::OnPointerDown(const PointerEventData&) {
  // Decided once at the press: a control made non-interactable while held still counts as pressed
  // until release or disable.
  pressed_ = IsInteractable();
}
void Selectable::OnPointerUp(const PointerEventData&) {
  pressed_ = false;
}
void Selectable::OnDisable() {
  // Clears a press still held, so the control does not come back pressed when enabled again.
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
  // The checkmark is set even if the value is the same, which brings a graphic changed elsewhere
  // back in line.
  if (Graphic* g = checkmark.Get()) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  // Raised after the state is stored, so listeners that read the toggle see the new value.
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
  // std::clamp needs its low bound first, so limits given in reverse, such as 10 and 0, are put in
  // order.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Constrain(v);
}

void Slider::SetValue(float v) {
  float c = Constrain(v);
  // The comparison uses the constrained value: with limits 0 and 10 and the slider at 10, setting
  // 15 raises nothing.
  if (c == value_) return;
  value_ = c;
  onValueChanged.Raise(c);
}

float Slider::normalizedValue() const {
  // Equal limits leave no span to measure against, so the position reads as 0.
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
  // A negative index casts to a huge number and fails this test too. With no matching option the
  // caption keeps its text.
  if (caption && static_cast<size_t>(value_) < options.size())
    caption->text = options[static_cast<size_t>(value_)];
}

void Dropdown::SetValueWithoutNotify(int index) {
  // Holding the last index at 0 or more keeps the clamp valid for an empty list. With three
  // options, index 7 becomes 2.
  int last = std::max(0, static_cast<int>(options.size()) - 1);
  value_ = std::clamp(index, 0, last);
  RefreshCaption();
}

void Dropdown::SetValue(int index) {
  int before = value_;
  SetValueWithoutNotify(index);
  // Compared after clamping, so an index past the end raises nothing when the last option is
  // already chosen.
  if (value_ != before) onValueChanged.Raise(value_);
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable()) return;
  if (expanded_)
    Hide();
  else
    Show();
}

namespace {
const Canvas* RootCanvasAbove(const GameObject& g) {
  const Canvas* root = nullptr;
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

RectTransform* AddRect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
  auto* rt = g.AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}
}  // namespace

void Dropdown::Show() {
  if (expanded_) return;
  expanded_ = true;
  const RectTransform* own = GetComponent<RectTransform>();
  const Canvas* canvas = RootCanvasAbove(gameObject());
  if (!own || !canvas || options.empty()) return;

  // The dropdown's box in canvas space; the list hangs from its lower edge, as wide as it.
  const RectLayout layout = own->ComputeLayout();
  const Vec2 lo = layout.ToCanvas(layout.rect.min()), hi = layout.ToCanvas(layout.rect.max());
  // A mirrored box swaps its corners in canvas space, so they are sorted again.
  const Vec2 boxMin = glm::min(lo, hi), boxMax = glm::max(lo, hi);
  const float rowHeight = itemHeight > 0 ? itemHeight : boxMax.y - boxMin.y;
  const Vec2 corner = layout.canvasRect.min();

  // Under the list, a see-through cover over the whole canvas: a press anywhere off the list closes it.
  GameObject* blocker = GameObject::Create(gameObject().name + " Blocker", &canvas->transform());
  blocker_ = blocker;
  blocker->AddComponent<RectTransform>()->Stretch();
  blocker->AddComponent<Image>()->color = Color::Clear();
  auto* closer = blocker->AddComponent<DropdownItem>();
  closer->owner = this;
  // -1 stands for no option: a click on the cover closes the list and leaves the value alone.
  closer->index = -1;

  // The list is a child of the cover, so Hide has only the cover to destroy.
  GameObject* list = GameObject::Create(gameObject().name + " List", &blocker->transform());
  list_ = list;
  // Anchored at the cover's bottom-left, with its own top-left as pivot so that it hangs down. A
  // box corner at (-100,50) on a canvas starting at (-400,-300) gives position (300,350).
  AddRect(*list, {0, 0}, {0, 0}, {0, 1}, Vec2(boxMin.x, boxMin.y) - corner,
          {boxMax.x - boxMin.x, rowHeight * static_cast<float>(options.size())});
  list->AddComponent<Image>()->color = listColor;

  const Text* caption = captionText.Get();
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject* row = GameObject::Create(options[i], &list->transform());
    // Rows stretch across the list and stack from its top: at height 30, row 2 sits at -60.
    AddRect(*row, {0, 1}, {1, 1}, {0.5f, 1}, {0, -rowHeight * static_cast<float>(i)}, {0, rowHeight});
    auto* background = row->AddComponent<Image>();
    // Rows that are not selected have zero alpha, so the list's colour shows through.
    background->color = static_cast<int>(i) == value_ ? selectedItemColor : Color(1, 1, 1, 0);
    auto* item = row->AddComponent<DropdownItem>();
    item->owner = this;
    item->index = static_cast<int>(i);

    GameObject* label = GameObject::Create("Label", &row->transform());
    const float margin = rowHeight * 0.25f;
    // The negative width insets the label on both sides: a row 40 high gives a margin of 10 and a
    // label 20 narrower than the row.
    AddRect(*label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * margin, 0});
    auto* text = label->AddComponent<Text>();
    // Pointers pass through the label to the row's background.
    text->raycastTarget = false;
    text->text = options[i];
    text->alignment = TextAnchor::MiddleLeft;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->color = Color(0.1f, 0.1f, 0.1f, 1);
    if (caption) {
      text->font = caption->font;
      text->fontSize = caption->fontSize;
      text->fontStyle = caption->fontStyle;
      text->color = caption->color;
    }
  }
}

void Dropdown::Hide() {
  expanded_ = false;
  // Also reached on disable and destroy, when nothing may be open or the engine may already be
  // gone.
  if (GameObject* blocker = blocker_.Get(); blocker && Engine::HasCurrent()) Destroy(blocker);
  blocker_ = nullptr;
  list_ = nullptr;
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  Hide();
}

void Dropdown::OnDestroy() {
  Hide();
}

void DropdownItem::OnPointerClick(const PointerEventData&) {
  Dropdown* dropdown = owner.Get();
  if (!dropdown) return;
  // The value is set before the list closes. If the dropdown stopped being interactable meanwhile,
  // the click only closes it.
  if (index >= 0 && dropdown->IsInteractable()) dropdown->SetValue(index);
  dropdown->Hide();
}

void Dropdown::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("options", options);
  v("value", value_);
  v("captionText", captionText);
  v("itemHeight", itemHeight);
  v("listColor", listColor);
  v("selectedItemColor", selectedItemColor);
}

// ---------------------------------------------------------------- InputField

namespace {
// Byte length of the first `limit` UTF-8 characters of `s`.
size_t Utf8Prefix(std::string_view s, int limit) {
  int chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Continuation bytes have the top bits 10 and are not counted, so a cut never splits a
    // character. For the bytes 61 C3 A9 62 and limit 2, the third lead byte is at index 3, which
    // is returned.
    bool lead = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (lead && chars++ == limit) return i;
  }
  return s.size();
}
}  // namespace

bool InputField::Assign(std::string_view text) {
  if (characterLimit > 0) text = text.substr(0, Utf8Prefix(text, characterLimit));
  // Compared after the cut, so text added beyond the limit counts as no change. A limit of 0 or
  // less cuts nothing.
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

bool InputField::caretVisible() const {
  if (!focused_) return false;
  const float since = std::max(0.0f, Time::unscaledTime() - focusTime_);
  // The time since focus wraps over two blink lengths, and the caret shows during the first, so it
  // is visible as soon as focus arrives.
  return std::fmod(since, 2 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  focusTime_ = Time::unscaledTime();
  // Selecting this object deselects the previous one, which ends the edit of another field that
  // held the focus.
  EventSystem::Current().SetSelected(&gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the selection is dropped: that calls OnDeselect, which comes back here and must
  // return early, or onEndEdit would be raised twice.
  focused_ = false;
  EventSystem& events = EventSystem::Current();
  // If another object has already taken the selection, it is left alone.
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
