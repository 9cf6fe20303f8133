/*
 * Declares the combat registration call; the registry is just forward-declared.
 */
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterCombatComponents(engine::ComponentRegistry& r);

}  // namespace game
