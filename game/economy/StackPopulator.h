// StackPopulator: fills the stack beside it with plain cubes, for trying a stack's layout and motion
// without the game's own carried objects.
#pragma once

#include "engine/core/Component.h"
#include "game/player/StackController.h"

namespace game {

class StackPopulator : public engine::Component {
  ENGINE_COMPONENT(StackPopulator)

 public:
  static constexpr float kCubeSize = 0.4f;

  int elementCount = 3;
  engine::Ref<StackController> stack;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override { v("elementCount", elementCount); }
  void Start() override;

  // A new count while running: clamped to the stack's limit, then cubes are popped and destroyed or
  // made and pushed until the stack holds that many.
  void SetElementCount(int count);

 private:
  engine::Transform* NewCube();
};

}  // namespace game
