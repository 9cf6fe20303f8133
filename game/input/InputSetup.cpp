/*
 * Hands the three input component types to the registry passed in, one Register call for each
 * type.
 */
#include "game/input/InputSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/input/TouchSurface.h"

namespace game {

void RegisterInputComponents(engine::ComponentRegistry& r) {
  r.Register<InputManager>();
  r.Register<TouchSurface>();
  r.Register<JoystickManager>();
}

}  // namespace game
