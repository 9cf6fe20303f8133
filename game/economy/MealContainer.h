// MealContainer: the table where the cook's kitchen sets down cooked meals. It only marks the place
// and notices the captain at it; the kitchen does the placing.
#pragma once

#include "engine/core/Component.h"
#include "game/player/PlayerCollisionSignaller.h"

namespace game {

class MealContainer : public engine::Component {
  ENGINE_COMPONENT(MealContainer)

 public:
  // The captain-contact volume on the same object, taken when created.
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;

  void Awake() override;
  void Start() override;

  // The table has nothing to do when the captain comes or goes; the kitchen reads the volume.
  void OnPlayerEntered() {}
  void OnPlayerExited() {}
};

}  // namespace game
