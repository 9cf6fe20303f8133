// UiSetup: the components of game/ui/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterUiComponents(engine::ComponentRegistry& registry);

}  // namespace game
