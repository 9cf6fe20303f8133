// EconomySetup: the components of game/economy/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterEconomyComponents(engine::ComponentRegistry& registry);

}  // namespace game
