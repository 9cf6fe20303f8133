/*
 * Passes the surface's presses and releases on to the input manager, and drops them while there is
 * no manager.
 */
#include "game/input/TouchSurface.h"

#include "game/input/InputManager.h"

namespace game {

void TouchSurface::OnPointerDown(const engine::ui::PointerEventData&) {
  if (InputManager* input = InputManager::instance.Get()) input->OnPointerDown();
}

void TouchSurface::OnPointerUp(const engine::ui::PointerEventData&) {
  if (InputManager* input = InputManager::instance.Get()) input->OnPointerUp();
}

}  // namespace game
