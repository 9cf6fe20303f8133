// DoubloonController: a coin lying about (on deck, on an island, thrown out of a treasure chest or
// dropped by a bandit); its model spins slowly from a random start. Coins a treasure throws out come
// from the stage's pool when it has one.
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
  // A pooled coin draws its random start each time it is handed out, as a new copy would on waking.
  void OnTakenFromPool() override;

 private:
  void RandomStart();
};

}  // namespace game
