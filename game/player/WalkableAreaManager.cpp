#include "game/player/WalkableAreaManager.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"

namespace game {

void WalkableAreaManager::Awake() {
  Register();
  if (IsStray()) return;
  std::vector<engine::NavMeshSurface*> found;
  gameObject().GetComponentsInChildren(found, true);
  surfaces.assign(found.begin(), found.end());
}

void WalkableAreaManager::Start() {
  StartRoutine(FirstBuild());
}

engine::Routine WalkableAreaManager::FirstBuild() {
  co_await engine::NextFrame();
  Rebuild();
}

void WalkableAreaManager::Rebuild() {
  for (const engine::Ref<engine::NavMeshSurface>& ref : surfaces)
    if (engine::NavMeshSurface* surface = ref.Get(); surface && surface->isActiveAndEnabled())
      surface->BuildNavMesh();
}

void WalkableAreaManager::AnchorGrid(engine::GameObject& surfaceObject, const engine::Transform* ground) {
  if (engine::NavMeshSurface* surface = surfaceObject.GetComponent<engine::NavMeshSurface>())
    surface->SetGridAnchor(ground);
}

engine::Vec3 WalkableAreaManager::ProjectToNavmesh(const engine::Vec3& point) {
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(point, hit, kProjectionDistance, engine::NavMesh::AllAreas))
    return hit.position;
  return point;
}

}  // namespace game
