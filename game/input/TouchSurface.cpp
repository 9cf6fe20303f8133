/*
 * Forwards pointer presses and releases to the input manager by pointer id; without a manager they
 * are dropped, and releases pass no position.
 */
#include "game/input/TouchSurface.h"

#include "game/input/InputManager.h"

namespace game {

void TouchSurface::OnPointerDown(const engine::ui::PointerEventData& data) {
  if (InputManager* input = InputManager::instance.Get()) input->Press(data.pointerId, data.position);
}

void TouchSurface::OnPointerUp(const engine::ui::PointerEventData& data) {
  if (InputManager* input = InputManager::instance.Get()) input->Lift(data.pointerId);
}

}  // namespace game
