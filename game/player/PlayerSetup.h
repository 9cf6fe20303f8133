// PlayerSetup: the components of game/player/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterPlayerComponents(engine::ComponentRegistry& registry);

}  // namespace game
