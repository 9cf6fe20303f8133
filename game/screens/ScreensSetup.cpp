/*
 * Registers the screen components with the engine's component registry, one Register call per
 * type. A new screen component needs its own line here to be registered along with them.
 */
#include "game/screens/ScreensSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/screens/CanvasManager.h"
#include "game/screens/HarborHutPopUpController.h"
#include "game/screens/IdleIndicatorCanvas.h"
#include "game/screens/MagazineCanvasManager.h"
#include "game/screens/VictoryCanvasManager.h"

namespace game {

void RegisterScreensComponents(engine::ComponentRegistry& r) {
  r.Register<CanvasManager>();
  r.Register<VictoryCanvasManager>();
  r.Register<MagazineCanvasManager>();
  r.Register<IdleIndicatorCanvas>();
  r.Register<HarborHutPopUpController>();
}

}  // namespace game
