/*
 * Registers eight UI component types with the registry the caller passes in.
 */
#include "game/ui/UiSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/ui/CameraManager.h"
#include "game/ui/CanvasVisibilityController.h"
#include "game/ui/GameCamController.h"
#include "game/ui/HiddenUnderMenu.h"
#include "game/ui/OrbitCamController.h"
#include "game/ui/UIWindlines.h"
#include "game/ui/VoyageBarManager.h"
#include "game/ui/WorldPointFollower.h"

namespace game {

// A type has to be added here, with its header included above, before this function makes it known
// to the registry.
void RegisterUiComponents(engine::ComponentRegistry& r) {
  r.Register<HiddenUnderMenu>();
  r.Register<VoyageBarManager>();
  r.Register<UIWindlines>();
  r.Register<WorldPointFollower>();
  r.Register<CanvasVisibilityController>();
  r.Register<CameraManager>();
  r.Register<GameCamController>();
  r.Register<OrbitCamController>();
}

}  // namespace game
