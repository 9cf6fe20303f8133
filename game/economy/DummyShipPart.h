// DummyShipPart: a bought piece of the ship that only shows its mesh (a lantern, a figurehead).
#pragma once

#include "engine/core/GameObject.h"
#include "game/economy/BaseShipPart.h"

namespace game {

class DummyShipPart : public BaseShipPart {
  ENGINE_COMPONENT(DummyShipPart)

 public:
  engine::Ref<engine::Transform> mesh;

  void Fields(engine::FieldVisitor& v) override {
    PartFields(v);
    v("mesh", mesh);
  }
  void Awake() override;

 protected:
  void PartEnabled() override;
  void PartLoaded() override;

 private:
  engine::TweenHandle meshTween_;
};

}  // namespace game
