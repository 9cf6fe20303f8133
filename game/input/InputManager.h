// InputManager: follows one finger at a time, from its press on the touch surface to its
// release, and reports it as start, continue (every frame) and end events in screen widths.
#pragma once

#include <optional>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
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
  TouchData touchData;  // the last data sent
  engine::Vec3 initialTouchPos{0};
  engine::Vec3 trailingTouchPos{0};
  // The id of the followed finger in the engine's finger list; empty when none is followed.
  std::optional<int> activeFinger;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override { v("frameDeltaSmoothing", frameDeltaSmoothing); }

  void Update() override;

  // The touch surface took a press: follows that finger from where it went down (pixels), unless
  // one is followed already or the finger is not down in the engine's list.
  void Press(int fingerId, engine::Vec2 pixels);
  // The touch surface let a finger go: ends the touch when it is the followed finger and it has
  // lifted, been cancelled or left the engine's list; another finger's release changes nothing.
  void Lift(int fingerId);
  // The data of the followed finger as last seen; all zero when none is followed.
  TouchData GenerateTouchData() const;

 private:
  // Takes the followed finger's place from the engine's list; false once it has lifted or left it.
  bool ReadFinger();
  void Release();

  engine::Vec3 currentPos_{0};  // the followed finger as last seen, in screen widths
};

}  // namespace game

ENGINE_ENUM_NAMES(game::InputManager::TouchState, "Start", "Continue", "End", "None");
