// CannonballDiscarder: a spot at the rail where the captain throws every ball he carries overboard
// through the "CannonballDiscard" prompt. Closed while the ship lies at an island.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class InteractionCanvasController;
class PlayerCollisionSignaller;
class StackController;

class CannonballDiscarder : public engine::Component {
  ENGINE_COMPONENT(CannonballDiscarder)

 public:
  // Holds the spot's trigger.
  engine::Ref<engine::GameObject> colliderHolder;
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;
  engine::Ref<InteractionCanvasController> interaction;
  // The captain's carried stack.
  engine::Ref<StackController> stack;

  void Fields(engine::FieldVisitor& v) override { v("colliderHolder", colliderHolder); }
  void Awake() override;
  void Start() override;

  // The prompt's action and status.
  void Discard();
  bool IsValid() const;

 private:
  void OnPlayerEntered();
  void OnPlayerExited();
  void OnPlunderEntered();
  void OnPlunderLeft();
};

}  // namespace game
