/*
 * Collects the counters beneath its object once, in Awake, and finds one by type with a linear
 * scan over that list.
 */
#include "game/economy/ResourceManager.h"

namespace game {

void ResourceManager::Awake() {
  Register();
  // A stray instance stops here and leaves its list empty.
  if (IsStray()) return;
  std::vector<ResourceController*> found;
  gameObject().GetComponentsInChildren<ResourceController>(found, true);
  resourceControllers.assign(found.begin(), found.end());
}

ResourceController* ResourceManager::GetController(ResourceController::ResourceType resourceType) const {
  for (const auto& ref : resourceControllers)
    if (ResourceController* c = ref.Get(); c && c->resourceType == resourceType) return c;
  return nullptr;
}

}  // namespace game
