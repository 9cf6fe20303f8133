// Navigation mesh sources: components that hand their world-space triangles to the
// NavMeshSurface volumes covering them when a surface builds. A box (walkable top,
// obstacle sides) and explicit triangles are here; colliders and procedural meshes join
// by deriving from NavMeshSource and filling CollectTriangles from their own shape.
//
// Winding decides what is walkable: a triangle (a, b, c) faces the way of
// cross(b - a, c - a), as render meshes are wound. An upward-facing triangle runs
// counter-clockwise seen from above in the engine's coordinates (+x right, +z toward the
// viewer); on a map drawn with +z (forward) up the page, that is clockwise. Only
// upward-facing triangles no steeper than the surface's agentSlope are walked on; every
// other triangle is an obstacle that the walkable area keeps the agent radius away from.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Area types: the index of a walkable kind of ground. Area masks have bit `1 << area` set
// for each area a query may use.
namespace NavArea {
inline constexpr int Walkable = 0;
inline constexpr int NotWalkable = 1;  // geometry that only blocks
inline constexpr int Jump = 2;
inline constexpr int kCount = 16;
}  // namespace NavArea

// World-space triangles collected for one build, with an area type per triangle.
struct NavMeshGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
  std::vector<int> areas;    // one per triangle

  void Clear();
  size_t triangleCount() const { return areas.size(); }
  // Appends `count` vertices transformed by `localToWorld` and the triangles over them;
  // triangles naming a vertex outside [0, count) are skipped. A mirroring transform keeps
  // the side each triangle faces in its own frame.
  void AddTriangles(const Mat4& localToWorld, const Vec3* points, size_t count, const int* triangleIndices,
                    size_t indexCount, int area);
  // The 12 outward-facing triangles of the box [min, max] (in the frame of `localToWorld`):
  // the top takes `area`, the sides and the bottom block.
  void AddBox(const Mat4& localToWorld, const Vec3& min, const Vec3& max, int area);
};

// The base of every source. A source counts for a build when it is enabled on an active
// object inside the surface's volume.
class NavMeshSource : public Component {
 public:
  static constexpr const char* kTypeName = "NavMeshSource";

  // The area of the walkable part; NavArea::NotWalkable makes the whole source an obstacle.
  int area = NavArea::Walkable;

  // The world-space box around everything CollectTriangles would add.
  virtual void GetWorldBounds(Vec3& min, Vec3& max) const = 0;
  // Appends this source's triangles in world space.
  virtual void CollectTriangles(NavMeshGeometry& out) const = 0;

  void OnEnable() override;
  void OnDisable() override;
  ~NavMeshSource() override;

 protected:
  void SourceFields(FieldVisitor& v);
};

// A box in the object's frame: a floor, a step, a pillar (with area NotWalkable).
class NavMeshBoxSource : public NavMeshSource {
  ENGINE_COMPONENT(NavMeshBoxSource)

 public:
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};

  void GetWorldBounds(Vec3& min, Vec3& max) const override;
  void CollectTriangles(NavMeshGeometry& out) const override;
  void Fields(FieldVisitor& v) override;
};

// Explicit triangles in the object's frame, wound as the header explains.
class NavMeshTriangleSource : public NavMeshSource {
  ENGINE_COMPONENT(NavMeshTriangleSource)

 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle

  void GetWorldBounds(Vec3& min, Vec3& max) const override;
  void CollectTriangles(NavMeshGeometry& out) const override;
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
