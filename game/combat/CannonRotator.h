// CannonRotator: turns a cannon's body toward its target (a little above it), or back to how it
// stood when made when it has none. Deck cannons and enemy cannons both use it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

class CannonRotator : public engine::Component {
  ENGINE_COMPONENT(CannonRotator)

 public:
  engine::Ref<engine::Transform> target;
};

}  // namespace game
