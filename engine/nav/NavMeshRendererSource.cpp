/*
 * Feeds the mesh drawn by a MeshRenderer on the same object into surface builds; both methods look
 * it up afresh through MeshOf, so a build sees whichever mesh is assigned at that moment.
 */
#include "engine/nav/NavMeshRendererSource.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/render/mesh/MeshLibrary.h"

namespace engine {
namespace {
const Mesh* MeshOf(const Component& c) {
  const auto* r = c.GetComponent<MeshRenderer>();
  return r ? MeshLibrary::Current().Get(r->mesh) : nullptr;
}
}  // namespace

void NavMeshRendererSource::GetWorldBounds(Vec3& min, Vec3& max) const {
  const Mesh* mesh = MeshOf(*this);
  // Without a mesh the box shrinks to the object's position. That box is not inverted, so a
  // surface may still ask for triangles and then gets none.
  if (!mesh || mesh->positions.empty()) {
    min = max = transform().position();
    return;
  }
  const Mat4& m = transform().localToWorldMatrix();
  min = Vec3(1e30f);
  max = Vec3(-1e30f);
  const Vec3 lo = mesh->bounds.min(), hi = mesh->bounds.max();
  // All eight corners are transformed because rotation can make any of them the extreme one.
  for (int i = 0; i < 8; ++i) {
    Vec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    Vec3 w = Vec3(m * Vec4(corner, 1.0f));
    min = glm::min(min, w);
    max = glm::max(max, w);
  }
}

void NavMeshRendererSource::CollectTriangles(NavMeshGeometry& out) const {
  const Mesh* mesh = MeshOf(*this);
  if (!mesh) return;
  // Builds are explicit and rare: a temporary index list is fine here.
  std::vector<int> indices(mesh->indexCount());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(mesh->Index(i));
  out.AddTriangles(transform().localToWorldMatrix(), mesh->positions.data(), mesh->positions.size(), indices.data(),
                   indices.size(), area);
}

}  // namespace engine
