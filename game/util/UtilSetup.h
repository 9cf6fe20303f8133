// UtilSetup: the components of game/util/, registered under the names content files give them.
#pragma once

namespace engine {
class ComponentRegistry;
class AssetRegistry;
}  // namespace engine

namespace game {

void RegisterUtilComponents(engine::ComponentRegistry& registry);
// The data assets of game/util/ (pool recipes).
void RegisterUtilAssets(engine::AssetRegistry& registry);

}  // namespace game
