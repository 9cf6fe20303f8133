// ShipSetup: the components of game/ship/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterShipComponents(engine::ComponentRegistry& registry);

}  // namespace game
