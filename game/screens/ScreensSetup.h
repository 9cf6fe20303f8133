/*
 * Declares the single call that registers the screen components.
 */
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterScreensComponents(engine::ComponentRegistry& r);

}  // namespace game
