/*
 * Gathers the navigation surfaces under this object once, in Awake, and builds their meshes a
 * frame after Start and again on each Rebuild. The static helpers need no instance. They align a
 * surface's tile grid with the ground, work out a frame with the sway removed, and snap points to
 * the mesh.
 */
#include "game/player/WalkableAreaManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"

namespace game {

void WalkableAreaManager::Awake() {
  Register();
  // A stray instance takes no surfaces, so its Rebuild has nothing to build.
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

bool WalkableAreaManager::AnchorToSurfaceAtRest(const engine::Transform& anchor,
                                                const engine::Transform& sway,
                                                const engine::Vec3& restPosition,
                                                const engine::Transform& surface, engine::Mat4& out) {
  // Both local poses must share one parent space for that parent to cancel out below.
  if (anchor.parent() != sway.parent() || !surface.IsChildOf(&sway)) return false;
  const engine::Mat4 one(1.0f);
  const engine::Mat4 anchorAtRest = glm::translate(one, restPosition) *
                                    glm::mat4_cast(anchor.localRotation()) *
                                    glm::scale(one, anchor.localScale());
  // The pivot's rotation is left out on purpose: this is its pose without roll.
  const engine::Mat4 swayAtRest =
      glm::translate(one, sway.localPosition()) * glm::scale(one, sway.localScale());
  const engine::Mat4 surfaceInSway = sway.worldToLocalMatrix() * surface.localToWorldMatrix();
  // With no rotation and unit scales, a pivot at height 1, a surface 2 above it and a rest
  // position of (10, 0, 0) give an offset of (10, -3, 0).
  out = glm::inverse(swayAtRest * surfaceInSway) * anchorAtRest;
  return true;
}

engine::Vec3 WalkableAreaManager::ProjectToNavmesh(const engine::Vec3& point) {
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(point, hit, kProjectionDistance, engine::NavMesh::AllAreas))
    return hit.position;
  return point;
}

}  // namespace game
