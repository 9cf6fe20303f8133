// NavMeshRendererSource: hands the triangles of the MeshRenderer on the same object to
// the surfaces that cover it, so a floor, a pillar or a box is walked on or walked
// around exactly as it is drawn.
#pragma once

#include "engine/nav/NavMeshSource.h"

namespace engine {

class NavMeshRendererSource : public NavMeshSource {
  ENGINE_COMPONENT(NavMeshRendererSource)

 public:
  void GetWorldBounds(Vec3& min, Vec3& max) const override;
  void CollectTriangles(NavMeshGeometry& out) const override;
  void Fields(FieldVisitor& v) override { SourceFields(v); }
};

}  // namespace engine
