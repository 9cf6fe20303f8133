/*
 * Offers the solid colliders on its own object as navigation geometry, in world space through the
 * object's matrix. Both methods visit the same enabled, non-trigger colliders, so the bounds and
 * the triangles describe the same set. Mesh colliders hand over their triangles, while the other
 * supported shapes are reduced to boxes.
 */
#include "engine/nav/NavMeshColliderSource.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {
namespace {

// The collider's local box: centre and half extents in the object's frame.
bool LocalBox(const Collider& c, Vec3& lo, Vec3& hi) {
  Vec3 half;
  if (const auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    half = b->size * 0.5f;
  } else if (const auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    half = Vec3(s->radius);
  } else if (const auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    half = Vec3(k->radius);
    // The height includes the caps, so it never counts for less than the sphere: radius 0.5 and
    // height 2 give 1 along the axis, while height 0.6 gives 0.5.
    half[static_cast<int>(k->direction)] = std::max(k->radius, k->height * 0.5f);
  } else if (const auto* m = dynamic_cast<const MeshCollider*>(&c)) {
    if (m->vertices.empty()) return false;
    lo = hi = m->vertices[0];
    for (const Vec3& v : m->vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    return true;
  } else {
    return false;
  }
  lo = c.center - half;
  hi = c.center + half;
  return true;
}

template <class F>
void ForEachSolidCollider(const Component& self, F&& f) {
  for (const auto& comp : self.gameObject().components())
    if (auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled() && !c->isTrigger) f(*c);
}

}  // namespace

void NavMeshColliderSource::GetWorldBounds(Vec3& min, Vec3& max) const {
  const Mat4& m = transform().localToWorldMatrix();
  min = Vec3(1e30f);
  max = Vec3(-1e30f);
  bool any = false;
  ForEachSolidCollider(*this, [&](const Collider& c) {
    Vec3 lo, hi;
    if (!LocalBox(c, lo, hi)) return;
    any = true;
    // The bits of i pick the corner: 5 is hi.x, lo.y, hi.z. All eight are needed because a rotated
    // box can have its extremes at any of them.
    for (int i = 0; i < 8; ++i) {
      Vec3 w = Vec3(m * Vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1.0f));
      min = glm::min(min, w);
      max = glm::max(max, w);
    }
  });
  // Without this the bounds would stay inverted, with min above max.
  if (!any) min = max = transform().position();
}

void NavMeshColliderSource::CollectTriangles(NavMeshGeometry& out) const {
  const Mat4& m = transform().localToWorldMatrix();
  ForEachSolidCollider(*this, [&](const Collider& c) {
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
      out.AddTriangles(m, mesh->vertices.data(), mesh->vertices.size(), mesh->triangles.data(),
                       mesh->triangles.size(), area);
      return;
    }
    Vec3 lo, hi;
    if (!LocalBox(c, lo, hi)) return;
    // Only a box has a top to stand on; the round shapes only block.
    out.AddBox(m, lo, hi, dynamic_cast<const BoxCollider*>(&c) ? area : NavArea::NotWalkable);
  });
}

}  // namespace engine
