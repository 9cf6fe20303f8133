// InputManager: follows one finger at a time, from its press on the touch surface to its
// release, and reports it as start, continue (every frame) and end events in screen widths.
#pragma once

#include <optional>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "game/core/MonoSingleton.h"

namespace game {

class InputManager : public MonoSingleton<InputManager> {
  ENGINE_COMPONENT(InputManager)

 public:
  enum class TouchState { Start = 0, Continue = 1, End = 2, None = 3 };

  // One touch as the game sees it. Positions are pixels divided by the screen's width on
  // both axes, so one unit is one screen width either way; z is always 0.
  struct TouchData {
    engine::Vec3 initialPos{0};     // where the finger went down
    engine::Vec3 currentPos{0};     // where it is now
    engine::Vec3 absoluteDelta{0};  // currentPos - initialPos
    engine::Vec3 frameDelta{0};     // currentPos - the trailing point
  };
  using TouchDelegate = engine::Event<TouchData>;

  // Time constant in seconds of the trailing point behind the finger; 0 or less: none.
  float frameDeltaSmoothing = 0;

  TouchDelegate TouchStartEvent;
  TouchDelegate TouchContinueEvent;
  TouchDelegate TouchEndEvent;

  TouchState touchState = TouchState::None;
  // The followed finger's position in pixels (z = 0) as of the last press, frame or release.
  engine::Vec3 fingerScreenPos{0};
  TouchData touchData;  // the last data sent
  engine::Vec3 initialTouchPos{0};
  engine::Vec3 trailingTouchPos{0};
  // The followed finger as last seen in the engine's list; empty when none is followed.
  std::optional<engine::Finger> activeFinger;

  void Fields(engine::FieldVisitor& v) override { v("frameDeltaSmoothing", frameDeltaSmoothing); }

  void Update() override;

  // A press on the touch surface: follows the first finger that is down, unless one is followed.
  void OnPointerDown();
  // A release on the touch surface: ends the touch when the followed finger has lifted,
  // been cancelled or left the engine's list; another finger's release changes nothing.
  void OnPointerUp();
  TouchData GenerateTouchData() const;

 private:
  void Release();
};

}  // namespace game

ENGINE_ENUM_NAMES(game::InputManager::TouchState, "Start", "Continue", "End", "None");
