// Controls the player presses: buttons, toggles, sliders, dropdowns and text fields.
// Each keeps its value and raises an event when it changes; the backend draws the states.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
  ENGINE_COMPONENT(Selectable)

 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // what the backend tints for the pressed and disabled states

  // Its own flag, enabled on an active object, and no canvas group above locking it.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  ENGINE_COMPONENT(Button)

 public:
  Event<> onClick;
  void OnPointerClick(const PointerEventData& data) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
  ENGINE_COMPONENT(Toggle)

 public:
  Ref<Graphic> checkmark;  // enabled while on
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEventData& data) override;
  void Fields(FieldVisitor& v) override;

 private:
  bool isOn_ = false;
};

class Slider : public Selectable {
  ENGINE_COMPONENT(Slider)

 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamped to the range (and rounded with wholeNumbers); raises onValueChanged when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * mathf::Clamp01(t)); }
  void Fields(FieldVisitor& v) override;

 private:
  float Constrain(float v) const;
  float value_ = 0;
};

// A choice among options. A click opens the option list below its box, as the last child of its
// canvas so it draws over the rest; a click on a row chooses that option and closes the list, a click
// anywhere else on the canvas closes it and chooses nothing.
class Dropdown : public Selectable, public IPointerClickHandler {
  ENGINE_COMPONENT(Dropdown)

 public:
  std::vector<std::string> options;
  Ref<Text> captionText;  // shows the chosen option; the rows take its font, size and colour
  float itemHeight = 0;   // canvas units per row; 0: the dropdown's own height
  Color listColor = Color(1, 1, 1, 1);
  Color selectedItemColor = Color(0.8f, 0.87f, 1, 1);  // the row of the chosen option
  Event<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged when it changes.
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  // Whether the option list is open; a click opens or closes it.
  bool isExpanded() const { return expanded_; }
  void Show();
  void Hide();
  // The open list's object (rows below it in option order); null while closed.
  GameObject* list() const { return list_.Get(); }
  void OnPointerClick(const PointerEventData& data) override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  void RefreshCaption();
  int value_ = 0;
  bool expanded_ = false;
  Ref<GameObject> blocker_, list_;  // the cover over the canvas, and the rows' box on it
};

// One row of an open dropdown's list: a click chooses its option and closes the list. The cover
// around the list is one too, of index -1: it closes the list only.
class DropdownItem : public Component, public IPointerClickHandler {
  ENGINE_COMPONENT(DropdownItem)

 public:
  Ref<Dropdown> owner;
  int index = 0;  // -1: no option
  void OnPointerClick(const PointerEventData& data) override;
};

// A one-line text entry. Typing comes from the input layer through SetText; the
// edit ends (onEndEdit) when the field is deactivated or another press takes the focus.
class InputField : public Selectable, public IPointerClickHandler, public IDeselectHandler {
  ENGINE_COMPONENT(InputField)

 public:
  int characterLimit = 0;   // 0 for none
  Ref<Text> textComponent;  // shows the text
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Cut to the character limit; raises onValueChanged when it changes.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);
  bool isFocused() const { return focused_; }
  // The caret shows while focused, on for this long then off as long, from the moment of focus, on
  // the engine's unscaled clock (a paused game still shows where typing goes).
  static constexpr float kCaretBlinkSeconds = 0.5f;
  bool caretVisible() const;
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(const PointerEventData& data) override;
  void OnDeselect() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool Assign(std::string_view text);
  std::string text_;
  bool focused_ = false;
  float focusTime_ = 0;
};

}  // namespace engine::ui
