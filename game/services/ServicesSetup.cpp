/*
 * Registers this folder's three components with the registry handed in; a new service component
 * needs its own line here.
 */
#include "game/services/ServicesSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/services/AdsManager.h"
#include "game/services/Analytics.h"
#include "game/services/EventAnalyticsController.h"

namespace game {

void RegisterServicesComponents(engine::ComponentRegistry& r) {
  r.Register<Analytics>();
  r.Register<EventAnalyticsController>();
  r.Register<AdsManager>();
}

}  // namespace game
