#include "engine/data/ComponentRegistry.h"

#include "engine/core/Transform.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Transform>();
}

}  // namespace engine
