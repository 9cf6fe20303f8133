/*
 * Turns presses, per-frame polling and releases into one touch at a time. Press adopts a finger,
 * Update polls it and raises the continue event, and either Lift or Update ends it through
 * Release. They share activeFinger, touchState and the stored positions. The End state stays
 * visible until the next Update turns it into None, unless a new press comes first.
 */
#include "game/input/InputManager.h"

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {
namespace {

using engine::Finger;
using engine::Vec3;

bool Lifted(const Finger& f) {
  return f.phase == Finger::Ended || f.phase == Finger::Canceled;
}

// On a screen 1000 pixels wide and 2000 high, pixel (500, 1000) becomes (0.5, 1, 0).
Vec3 ToUnits(engine::Vec2 pixels) {
  return Vec3(pixels, 0) / static_cast<float>(engine::Screen::width());
}

}  // namespace

void InputManager::Press(int fingerId, engine::Vec2 pixels) {
  if (activeFinger) return;
  // A press the UI was handed with no finger of the engine's behind it is no touch.
  const Finger* f = engine::Input::GetFingerById(fingerId);
  if (!f || Lifted(*f)) return;

  activeFinger = fingerId;
  touchState = TouchState::Start;
  // All three points start equal, so both deltas in the start event are zero.
  currentPos_ = initialTouchPos = trailingTouchPos = ToUnits(pixels);
  touchData = GenerateTouchData();
  TouchStartEvent.Raise(touchData);
}

void InputManager::Lift(int fingerId) {
  // The id is compared first because ReadFinger dereferences activeFinger; an empty optional
  // equals no id.
  if (activeFinger == fingerId && !ReadFinger()) Release();
}

bool InputManager::ReadFinger() {
  const Finger* f = engine::Input::GetFingerById(*activeFinger);
  // A finger gone from the list leaves the last seen place standing, and the end event then
  // reports that.
  if (f) currentPos_ = ToUnits(f->position);
  return f && !Lifted(*f);
}

void InputManager::Release() {
  // Must come before the reset: without a followed finger GenerateTouchData returns all zeros.
  touchData = GenerateTouchData();
  activeFinger.reset();
  touchState = TouchState::End;
  TouchEndEvent.Raise(touchData);
}

InputManager::TouchData InputManager::GenerateTouchData() const {
  TouchData data;
  if (!activeFinger) return data;
  data.currentPos = currentPos_;
  data.initialPos = initialTouchPos;
  data.absoluteDelta = currentPos_ - initialTouchPos;
  data.frameDelta = currentPos_ - trailingTouchPos;
  return data;
}

void InputManager::Update() {
  switch (touchState) {
    case TouchState::End:
      touchState = TouchState::None;
      return;
    case TouchState::None:
      return;
    case TouchState::Start:
      touchState = TouchState::Continue;
      break;
    case TouchState::Continue:
      break;
  }
  if (!activeFinger) {
    touchState = TouchState::None;
    return;
  }
  // A release the surface never heard of (lost, or cancelled elsewhere) still ends the touch,
  // or the joystick would stay deflected.
  if (!ReadFinger()) {
    Release();
    return;
  }

  touchData = GenerateTouchData();
  TouchContinueEvent.Raise(touchData);

  // The trailing point moves only after the event, so frameDelta still spans the way from its
  // earlier place. A time constant of 0.1 gives a decay rate of 10 per second; at 0 the point
  // jumps to the finger.
  if (frameDeltaSmoothing > 0)
    trailingTouchPos = BramoUtilities::Decay(trailingTouchPos, touchData.currentPos,
                                             1.0f / frameDeltaSmoothing, engine::Time::deltaTime());
  else
    trailingTouchPos = touchData.currentPos;
}

void InputManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Rate(problems, "frameDeltaSmoothing", frameDeltaSmoothing);
}

}  // namespace game
