// ServicesSetup: the components of game/services/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterServicesComponents(engine::ComponentRegistry& registry);

}  // namespace game
