/*
 * Adds the activity classes to the component registry, one call per class, so that scene content
 * can create them. BaseArcadeInteraction has no entry because it serves here as a base for other
 * classes.
 */
#include "game/activities/ActivitiesSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/activities/CookingController.h"
#include "game/activities/CrowNestController.h"
#include "game/activities/DivePointController.h"
#include "game/activities/FishingController.h"
#include "game/activities/HelmController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/MiddleDoorController.h"
#include "game/activities/RopeController.h"
#include "game/activities/TreasureCrossController.h"
#include "game/activities/ViewPointController.h"

namespace game {

void RegisterActivitiesComponents(engine::ComponentRegistry& r) {
  // A new activity that content should name needs its own line here; deriving from a registered
  // class does not register it.
  r.Register<HelmController>();
  r.Register<DivePointController>();
  r.Register<CrowNestController>();
  r.Register<ViewPointController>();
  r.Register<RopeController>();
  r.Register<TreasureCrossController>();
  r.Register<InteractionCanvasManager>();
  r.Register<InteractionCanvasController>();
  r.Register<FishingController>();
  r.Register<CookingController>();
  r.Register<MiddleDoorController>();
}

}  // namespace game
