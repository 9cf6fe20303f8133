// ResourceManager: the stage's resource counters, found among its descendants when it is created,
// and the counter of a resource type for whoever gains or spends.
#pragma once

#include <vector>

#include "game/core/MonoSingleton.h"
#include "game/economy/ResourceController.h"

namespace game {

class ResourceManager : public MonoSingleton<ResourceManager> {
  ENGINE_COMPONENT(ResourceManager)

 public:
  std::vector<engine::Ref<ResourceController>> resourceControllers;

  void Awake() override;

  // The first live counter of that type, or null.
  ResourceController* GetController(ResourceController::ResourceType resourceType) const;
};

}  // namespace game
