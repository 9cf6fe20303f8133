/*
 * Moves one finger through Start, Continue, End and back to None. OnPointerDown adopts the finger,
 * Update refreshes it each frame, and Release, reached from OnPointerUp or Update, lets it go. The
 * data of each event comes from GenerateTouchData, which returns zeros unless activeFinger is set.
 */
#include "game/input/InputManager.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/core/Time.h"
#include "game/util/BramoUtilities.h"

namespace game {
namespace {

using engine::Finger;
using engine::Vec3;

bool Lifted(const Finger& f) {
  return f.phase == Finger::Ended || f.phase == Finger::Canceled;
}

// At least 1, so that ToUnits cannot divide by zero.
float ScreenWidth() {
  return static_cast<float>(std::max(1, engine::Camera::pixelWidth()));
}

// On a screen 1000 pixels wide, (500, 1500) becomes (0.5, 1.5).
Vec3 ToUnits(const Vec3& pixels) {
  return pixels / ScreenWidth();
}

}  // namespace

void InputManager::OnPointerDown() {
  if (activeFinger) return;
  // A finger lifted in the same frame as this press is still listed; it cannot be the presser.
  const Finger* down = nullptr;
  for (int i = 0, n = engine::Input::touchCount(); i < n && !down; ++i)
    if (!Lifted(engine::Input::GetTouch(i))) down = &engine::Input::GetTouch(i);
  if (!down) return;

  activeFinger = *down;
  touchState = TouchState::Start;
  fingerScreenPos = Vec3(down->position, 0);
  // Both reference points start under the finger, so the start event carries zero deltas.
  initialTouchPos = trailingTouchPos = ToUnits(fingerScreenPos);
  touchData = GenerateTouchData();
  TouchStartEvent.Raise(touchData);
}

void InputManager::OnPointerUp() {
  if (!activeFinger) return;
  const Finger* f = engine::Input::GetFingerById(activeFinger->id);
  if (f && !Lifted(*f)) return;
  if (f) activeFinger = *f;
  Release();
}

void InputManager::Release() {
  fingerScreenPos = Vec3(activeFinger->position, 0);
  // The data must be built before the finger is cleared. Clearing it before the event lets a
  // listener see that no finger is followed any more.
  touchData = GenerateTouchData();
  activeFinger.reset();
  touchState = TouchState::End;
  TouchEndEvent.Raise(touchData);
}

InputManager::TouchData InputManager::GenerateTouchData() const {
  TouchData data;
  if (!activeFinger) return data;
  data.currentPos = ToUnits(Vec3(activeFinger->position, 0));
  data.initialPos = initialTouchPos;
  data.absoluteDelta = data.currentPos - initialTouchPos;
  data.frameDelta = data.currentPos - trailingTouchPos;
  return data;
}

void InputManager::Update() {
  switch (touchState) {
    // End lasts until the next Update, which only clears it and raises nothing.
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
  const Finger* f = engine::Input::GetFingerById(activeFinger->id);
  // When the finger has left the list, the last copy stays in place and Release reports its
  // position.
  if (f) activeFinger = *f;
  if (!f || Lifted(*f)) {
    Release();
    return;
  }

  fingerScreenPos = Vec3(f->position, 0);
  touchData = GenerateTouchData();
  TouchContinueEvent.Raise(touchData);

  // The trailing point moves only after the event, so frameDelta is measured from where it stood
  // before this frame. A time constant of 0.1 s gives a decay rate of 10 per second.
  if (frameDeltaSmoothing > 0)
    trailingTouchPos = BramoUtilities::Decay(trailingTouchPos, touchData.currentPos,
                                             1.0f / frameDeltaSmoothing, engine::Time::deltaTime());
  else
    trailingTouchPos = touchData.currentPos;
}

}  // namespace game
