// UpgradesSetup: the components of game/upgrades/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterUpgradesComponents(engine::ComponentRegistry& registry);

}  // namespace game
