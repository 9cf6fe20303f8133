// NavMeshColliderSource: hands the shape of the colliders on the same object to the
// surfaces that cover it. Boxes and meshes give their own triangles; spheres and
// capsules give the box around them (they are obstacles or rough ground, never floors).
// Triggers are left out: they are areas, not ground.
#pragma once

#include "engine/nav/NavMeshSource.h"

namespace engine {

class NavMeshColliderSource : public NavMeshSource {
  ENGINE_COMPONENT(NavMeshColliderSource)

 public:
  void GetWorldBounds(Vec3& min, Vec3& max) const override;
  void CollectTriangles(NavMeshGeometry& out) const override;
  void Fields(FieldVisitor& v) override { SourceFields(v); }
};

}  // namespace engine
