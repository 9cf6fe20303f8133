/*
 * Adds each component type to the registry it is given; a new component of this folder needs its
 * own line here.
 */
#include "game/core/CoreSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/GameStarter.h"
#include "game/core/LevelManager.h"
#include "game/core/SplashScreenController.h"

namespace game {

void RegisterCoreComponents(engine::ComponentRegistry& r) {
  r.Register<GameManager>();
  r.Register<GameStarter>();
  r.Register<LevelManager>();
  r.Register<SplashScreenController>();
}

}  // namespace game
