/*
 * Makes the tutorial's hand component known to the registry passed in by the caller.
 */
#include "game/tutorial/TutorialSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/tutorial/BirdViewingHandController.h"

namespace game {

void RegisterTutorialComponents(engine::ComponentRegistry& r) {
  r.Register<BirdViewingHandController>();
}

}  // namespace game
