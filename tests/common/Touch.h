// A test's finger. Everything goes through the engine's finger list, as the window's mouse and
// touches do, so a tap lands on whatever the screen shows at that point (a button, a prompt, the
// joystick's surface) and a covered or hidden button is found out instead of pressed through.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace testtouch {

class Finger {
 public:
  explicit Finger(engine::Engine& engine, double dt = 1.0 / 64.0, int id = engine::kMouseFingerId)
      : engine_(engine), dt_(dt), id_(id) {}

  // Each of these queues one event for the next frame and steps that frame. Points are screen
  // pixels, origin bottom-left.
  void Down(engine::Vec2 at) { Send(at, engine::Finger::Began); }
  void Move(engine::Vec2 at) { Send(at, engine::Finger::Moved); }
  void Up(engine::Vec2 at) { Send(at, engine::Finger::Ended); }

  // Down on one frame, up on the next, at the same point.
  void Tap(engine::Vec2 at) {
    Down(at);
    Up(at);
  }

  // A joystick drag: down at `from`, slide to `to` over a tenth of a second, hold there until
  // `seconds` have passed since the press, then lift.
  void Drag(engine::Vec2 from, engine::Vec2 to, double seconds) {
    Down(from);
    const int slide = 6;
    for (int i = 1; i <= slide; ++i) Move(from + (to - from) * (static_cast<float>(i) / slide));
    for (double t = (slide + 1) * dt_; t < seconds; t += dt_) engine_.Step(dt_);
    Up(to);
  }

  // The centre of a UI element's box in screen pixels: on a screen canvas, or on a world canvas where
  // the main camera sees it (in front of the camera); false otherwise.
  static bool CentreOf(const engine::GameObject& element, engine::Vec2& out) {
    const auto* rect = element.GetComponent<engine::ui::RectTransform>();
    if (!rect) return false;
    const engine::ui::RectLayout layout = rect->ComputeLayout();
    if (!layout.canvas) return false;
    std::array<engine::Vec3, 4> corners;
    rect->GetWorldCorners(corners);
    const engine::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    if (layout.canvas->renderMode == engine::ui::CanvasRenderMode::ScreenSpaceOverlay) {
      out = engine::Vec2(centre);
      return true;
    }
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    const engine::Vec3 seen = camera->WorldToScreenPoint(centre);
    out = engine::Vec2(seen);
    return seen.z > camera->nearClipPlane;
  }

  // Whether a player can see `element` and would press it by touching its centre: it is active,
  // drawn at least half opaque, its centre is on the screen, and the topmost element there is it or
  // one of its children. A greyed-out button can be pressed (and does nothing): see Enabled.
  static ::testing::AssertionResult Pressable(const engine::GameObject& element, engine::Vec2* centre = nullptr) {
    const std::string name = element.name;
    if (!element.activeInHierarchy()) return ::testing::AssertionFailure() << name << " is not active";
    engine::Vec2 at{0, 0};
    if (!CentreOf(element, at)) return ::testing::AssertionFailure() << name << " is not on a canvas in view";
    if (centre) *centre = at;
    const engine::Vec2 screen = engine::Screen::size();
    if (at.x < 0 || at.y < 0 || at.x > screen.x || at.y > screen.y)
      return ::testing::AssertionFailure() << name << "'s centre (" << at.x << ", " << at.y << ") is off the screen";
    const float alpha = engine::ui::CanvasGroup::Resolve(element).alpha;
    if (alpha < 0.5f) return ::testing::AssertionFailure() << name << " is faded out (alpha " << alpha << ")";
    engine::ui::Graphic* top = engine::ui::EventSystem::Current().Raycast(at);
    if (!top) return ::testing::AssertionFailure() << name << ": nothing at its centre takes a press";
    for (const engine::Transform* t = &top->transform(); t; t = t->parent())
      if (&t->gameObject() == &element) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " is covered at its centre by " << top->gameObject().name;
  }

  // Pressable, and not greyed out: a press would do what the button is for.
  static ::testing::AssertionResult Enabled(const engine::GameObject& element) {
    ::testing::AssertionResult ok = Pressable(element);
    if (!ok) return ok;
    if (const auto* selectable = element.GetComponent<engine::ui::Selectable>(); selectable && !selectable->IsInteractable())
      return ::testing::AssertionFailure() << element.name << " is shown disabled";
    return ok;
  }

  // Taps the centre of `element` when a player could (see Pressable); otherwise taps nothing.
  ::testing::AssertionResult TapElement(const engine::GameObject& element) {
    engine::Vec2 at{0, 0};
    ::testing::AssertionResult ok = Pressable(element, &at);
    if (ok) Tap(at);
    return ok;
  }

  // Steps frames, for at most `seconds`, until a player could press `element` (a prompt fading in);
  // fails with the last reason it could not be pressed.
  ::testing::AssertionResult StepUntilPressable(const engine::GameObject& element, double seconds = 1.0) {
    for (double t = 0; t < seconds && !Pressable(element); t += dt_) engine_.Step(dt_);
    return Pressable(element);
  }
  // The same, then a tap on it.
  ::testing::AssertionResult TapWhenPressable(const engine::GameObject& element, double seconds = 1.0) {
    ::testing::AssertionResult ok = StepUntilPressable(element, seconds);
    return ok ? TapElement(element) : ok;
  }

  // Taps where `element`'s box lies on screen, whatever is shown there: the player touching a
  // button that is hidden, faded or refused, where a tap must come to nothing. Fails only when the
  // element has no box on a screen canvas.
  ::testing::AssertionResult TapCentreOf(const engine::GameObject& element) {
    engine::Vec2 at{0, 0};
    if (!CentreOf(element, at))
      return ::testing::AssertionFailure() << element.name << " is not on a canvas in view";
    Tap(at);
    return ::testing::AssertionSuccess();
  }

  // Lifts this finger at `at` and `other` at `otherAt` in the same frame, as two fingers let go at once.
  void UpTogether(engine::Vec2 at, Finger& other, engine::Vec2 otherAt) {
    Queue(at, engine::Finger::Ended);
    other.Queue(otherAt, engine::Finger::Ended);
    engine_.Step(dt_);
  }

 private:
  void Queue(engine::Vec2 at, engine::Finger::Phase phase) {
    const float width = static_cast<float>(engine::Screen::width());
    engine::InputModule::Current().Queue(
        engine::FingerEvent{engine_.time().frameCount + 1, id_, at / width, phase});
  }
  void Send(engine::Vec2 at, engine::Finger::Phase phase) {
    Queue(at, phase);
    engine_.Step(dt_);
  }

  engine::Engine& engine_;
  double dt_;
  int id_;
};

}  // namespace testtouch
