// ShipBridge: one gangway between the quay and the deck of one ship type. Out, it can be walked
// on and is seen; in, its colliders and walkable-area sources are off and it fades away.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "game/ship/ShipController.h"
#include "game/util/BramoMaterialOverrider.h"

namespace game {

class ShipBridge : public engine::Component {
  ENGINE_COMPONENT(ShipBridge)

 public:
  static constexpr float kFadeDuration = 0.25f;

  ShipType shipType = ShipType::Sloop;
  // Every material overrider among the descendants, inactive ones included; each sits on an
  // object with the collider and the walkable-area source that make that piece walkable.
  std::vector<engine::Ref<BramoMaterialOverrider>> overriders;

  void Fields(engine::FieldVisitor& v) override { v("shipType", shipType); }

  void Awake() override;
  void Hide();
  void Show();

 private:
  void SetOut(bool out);

  // The running fade of each overrider, so a new fade replaces the one still under way.
  std::vector<engine::TweenHandle> fades_;
};

}  // namespace game
