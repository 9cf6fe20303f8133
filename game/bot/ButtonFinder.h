// ButtonFinder: where a player would touch a UI element, and whether the touch would land on it:
// shown, on a screen canvas, on the screen, at least half opaque and topmost at its centre.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game::bot {

enum class PressCheck {
  Pressable,
  Inactive,
  NotOnScreenCanvas,
  OffScreen,
  FadedOut,
  NothingThere,
  Covered,
  Disabled
};

// The centre of `element`'s box in screen pixels (origin bottom-left); false when it has no box on a
// screen canvas.
bool CentreOf(const engine::GameObject& element, engine::Vec2& centre);
// Whether a touch at the centre of `element` reaches it; `centre` is set whenever the element has a box.
PressCheck CheckPress(const engine::GameObject& element, engine::Vec2& centre);
// The same, and a greyed-out button (one a press would not act on) is refused as Disabled.
PressCheck CheckEnabledPress(const engine::GameObject& element, engine::Vec2& centre);
// Whether the topmost element taking a press at `at` is `element` or one of its children.
bool IsTopmostAt(const engine::GameObject& element, engine::Vec2 at);
// Whether a press at `at` lands on the touch surface, where it starts the joystick.
bool IsFreeTouchSpot(engine::Vec2 at);

}  // namespace game::bot

ENGINE_ENUM_NAMES(game::bot::PressCheck, "Pressable", "Inactive", "NotOnScreenCanvas", "OffScreen",
                  "FadedOut", "NothingThere", "Covered", "Disabled");
