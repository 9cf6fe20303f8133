// ActivitiesSetup: the components of game/activities/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterActivitiesComponents(engine::ComponentRegistry& registry);

}  // namespace game
