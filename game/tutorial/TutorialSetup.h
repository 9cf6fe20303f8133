// TutorialSetup: the components of game/tutorial/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterTutorialComponents(engine::ComponentRegistry& registry);

}  // namespace game
