// CoreSetup: the components of game/core/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterCoreComponents(engine::ComponentRegistry& registry);

}  // namespace game
