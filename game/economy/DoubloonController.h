// DoubloonController: a coin lying about (on deck, on an island, thrown out of a treasure chest or
// dropped by a bandit); its model spins slowly from a random start.
#pragma once

#include "engine/core/Transform.h"
#include "game/economy/BaseCollectable.h"

namespace game {

class DoubloonController : public BaseCollectable {
  ENGINE_COMPONENT(DoubloonController)

 public:
  // Degrees a second about the vertical axis.
  static constexpr float kSpinSpeed = 180.0f;

  // The spinning coin model.
  engine::Ref<engine::Transform> meshCradle;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
};

}  // namespace game
