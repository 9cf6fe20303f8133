// InputSetup: the components of game/input/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterInputComponents(engine::ComponentRegistry& registry);

}  // namespace game
