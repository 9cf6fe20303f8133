// PlayerCollisionSignaller: a trigger volume that tells its owner when the captain walks in and
// out, and nothing else.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/Collider.h"

namespace game {

class PlayerController;

class PlayerCollisionSignaller : public engine::Component {
  ENGINE_COMPONENT(PlayerCollisionSignaller)

 public:
  // The captain while he is inside.
  engine::Ref<PlayerController> player;

  engine::Event<> PlayerEnteredEvent;
  engine::Event<> PlayerExitedEvent;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  bool IsPlayerInside() const;
};

}  // namespace game
