// ShipMovementFX: the ship's wake. The effects under the container run exactly while the ship
// sails: they start again on the first frame of a voyage leg and stop emitting when she stops.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class ShipMovementFX : public engine::Component {
  ENGINE_COMPONENT(ShipMovementFX)

 public:
  // Every child carries a particle effect.
  engine::Ref<engine::Transform> FXContainer;
  bool isPlaying = false;

  void Fields(engine::FieldVisitor& v) override { v("FXContainer", FXContainer); }

  void Awake() override;
  void Update() override;

 private:
  // The effects under the container, inactive ones too, taken when created.
  std::vector<engine::Ref<engine::ParticleSystem>> effects_;
};

}  // namespace game
