/*
 * Builds plain cubes and pushes them onto the StackController on the same object. Start fills the
 * stack once, and SetElementCount then adjusts it in either direction. A cube the stack refuses is
 * destroyed at once, as it would otherwise stay loose in the scene.
 */
#include "game/economy/StackPopulator.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "game/util/ContentBounds.h"

namespace game {

void StackPopulator::Start() {
  // The stack is taken before the loop because NewCube reads its root.
  stack = GetComponent<StackController>();
  StackController* s = stack.Get();
  if (!s) return;
  for (int i = 0; i < elementCount; ++i) {
    engine::Transform* cube = NewCube();
    if (!s->Push(cube)) {
      engine::Destroy(&cube->gameObject());
      break;
    }
  }
}

void StackPopulator::SetElementCount(int count) {
  StackController* s = stack.Get();
  // Before Start there is no stack yet, so the count is only stored, and Start builds from it.
  if (!s) {
    elementCount = std::max(count, 0);
    return;
  }
  // With a limit of 10, a request for 15 becomes 10. A negative limit is raised to 0 because
  // std::clamp needs its lower bound not to exceed the upper.
  elementCount = std::clamp(count, 0, std::max(s->elementLimit, 0));
  while (s->GetElementCount() > elementCount) {
    if (engine::Transform* top = s->Pop()) engine::Destroy(&top->gameObject());
  }
  while (s->GetElementCount() < elementCount) {
    engine::Transform* cube = NewCube();
    if (!s->Push(cube)) {
      engine::Destroy(&cube->gameObject());
      break;
    }
  }
}

engine::Transform* StackPopulator::NewCube() {
  engine::GameObject* cube = engine::GameObject::Create("StackCube");
  auto* renderer = cube->AddComponent<engine::MeshRenderer>();
  renderer->mesh.shape = engine::MeshShape::Cube;
  renderer->mesh.size = engine::Vec3(kCubeSize);
  const StackController* s = stack.Get();
  if (s && s->stackRoot) cube->transform().SetPosition(s->stackRoot->position());
  return &cube->transform();
}

void StackPopulator::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Count(problems, "elementCount", elementCount, 0, bounds::kMaxStackElements);
}

}  // namespace game
