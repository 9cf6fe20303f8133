// ResourceVisual: a coin that leaves the captain for an upgrade area, flies to it in an arc and
// reports its landing with the amount it stands for. It goes a second after landing: back to its
// pool when it came from one.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/economy/ResourceController.h"
#include "game/util/StandardPoolable.h"

namespace game {

class ResourceVisual : public engine::Component, public PoolHooks {
  ENGINE_COMPONENT(ResourceVisual)

 public:
  static constexpr float kFlightDuration = 0.4f;
  static constexpr float kArcHeight = 5.0f;
  static constexpr float kPopDuration = 0.05f;
  static constexpr float kShrinkDelay = 0.35f;
  static constexpr float kLingerAfterLanding = 1.0f;

  ResourceController::ResourceType resourceType = ResourceController::ResourceType::Doubloon;
  engine::Event<ResourceVisual*> ResourceLandedEvent;
  int carriedAmount = 0;
  engine::Ref<engine::Transform> target;
  engine::Vec3 startPos{0};

  void Fields(engine::FieldVisitor& v) override { v("resourceType", resourceType); }

  // Flies to `target`'s position as it moves; a target gone meanwhile keeps its last place.
  void MoveToUpgradeArea(engine::Transform* destination);
  // A pooled coin forgets its flight and whoever listened for its landing.
  void OnReturnedToPool() override;

 private:
  engine::Vec3 targetPos_{0};
};

}  // namespace game
