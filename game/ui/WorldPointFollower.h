// WorldPointFollower: keeps a screen-canvas rectangle over a point of the world (a pad's cost label,
// a counter over a stall), placed after the cameras have moved each frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace game {

class WorldPointFollower : public engine::Component {
  ENGINE_COMPONENT(WorldPointFollower)

 public:
  // The world point followed is `target`'s position plus `worldOffset`.
  engine::Ref<engine::Transform> target;
  engine::Vec3 worldOffset{0, 0, 0};

  void Fields(engine::FieldVisitor& v) override {
    v("target", target);
    v("worldOffset", worldOffset);
  }
  void LateUpdate() override;
  // Places the rectangle now (also done every frame).
  void Follow();

 private:
  engine::Ref<engine::ui::RectTransform> rect_;
};

}  // namespace game
