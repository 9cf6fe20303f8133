// ResourceSpender: on the captain; pays an upgrade area out of a counter and hands back the coin
// that carries the payment to it.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceVisual.h"

namespace game {

class ResourceSpender : public engine::Component {
  ENGINE_COMPONENT(ResourceSpender)

 public:
  struct ResourcePrefab {
    engine::Ref<ResourceVisual> visualPrefab;
    ResourceController::ResourceType resourceType = ResourceController::ResourceType::Doubloon;

    void Fields(engine::FieldVisitor& v) {
      v("visualPrefab", visualPrefab);
      v("resourceType", resourceType);
    }
  };

  // Coins appear within this distance of `visualSpawnPos` on the ground plane.
  static constexpr float kSpawnSpread = 0.5f;

  engine::Ref<engine::Transform> visualSpawnPos;
  std::vector<ResourcePrefab> resourcePrefabs;

  void Fields(engine::FieldVisitor& v) override;

  // Spends up to `amount` (what the counter has) and returns a coin carrying it; none, spending
  // nothing, when there is nothing to spend or no coin template for the type.
  ResourceVisual* RequestResource(ResourceController::ResourceType resourceType, int amount);
  ResourceVisual* GetPrefab(ResourceController::ResourceType resourceType) const;
};

}  // namespace game
