/*
 * Collects world-space triangles for surface builds and provides the box and explicit-triangle
 * sources. An enabled source sits in the module's list; a building surface first asks for its
 * bounds, then has it append to a shared NavMeshGeometry. There, each triangle adds three indices
 * and one area together, so the two arrays stay in step across sources.
 */
#include "engine/nav/NavMeshSource.h"

#include <iterator>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"

namespace engine {

namespace {

void GrowBounds(const Vec3& p, Vec3& min, Vec3& max) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

// A mirroring transform turns every triangle over; swapping two corners keeps the side
// it faces the one the object's own frame says.
bool Mirrors(const Mat4& m) {
  // A scale of (-1, 1, 1) gives a negative determinant; mirroring on two axes gives a positive
  // one, which is a plain rotation and needs no swap.
  return glm::determinant(glm::mat3(m)) < 0;
}

void PushTriangle(std::vector<int>& indices, int a, int b, int c, bool mirrored) {
  indices.push_back(a);
  indices.push_back(mirrored ? c : b);
  indices.push_back(mirrored ? b : c);
}

}  // namespace

// ---------------------------------------------------------------- geometry

void NavMeshGeometry::Clear() {
  vertices.clear();
  indices.clear();
  areas.clear();
}

void NavMeshGeometry::AddTriangles(const Mat4& localToWorld, const Vec3* points, size_t count,
                                   const int* triangleIndices, size_t indexCount, int area) {
  // Indices arrive relative to this source's points, so they are shifted past the vertices already
  // collected: with 8 present, triangle 0, 1, 2 is stored as 8, 9, 10.
  const int base = static_cast<int>(vertices.size());
  const int n = static_cast<int>(count);
  const bool mirrored = Mirrors(localToWorld);
  for (size_t i = 0; i < count; ++i) vertices.push_back(Vec3(localToWorld * Vec4(points[i], 1.0f)));
  // One or two leftover indices at the end are ignored: 7 indices give two triangles.
  for (size_t t = 0; t + 2 < indexCount; t += 3) {
    const int a = triangleIndices[t], b = triangleIndices[t + 1], c = triangleIndices[t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    PushTriangle(indices, base + a, base + b, base + c, mirrored);
    areas.push_back(area);
  }
}

void NavMeshGeometry::AddBox(const Mat4& localToWorld, const Vec3& min, const Vec3& max, int area) {
  // Corners 0 to 3 go round the bottom and 4 to 7 sit directly above them. The winding in the
  // tables relies on this order and on min not exceeding max.
  const Vec3 corners[8] = {
      {min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, min.y, max.z}, {min.x, min.y, max.z},
      {min.x, max.y, min.z}, {max.x, max.y, min.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z},
  };
  // Each face wound so cross(b - a, c - a) points out of the box.
  static constexpr int kTop[] = {4, 7, 6, 4, 6, 5};
  static constexpr int kSides[] = {
      0, 4, 5, 0, 5, 1,  // -z
      1, 5, 6, 1, 6, 2,  // +x
      2, 6, 7, 2, 7, 3,  // +z
      3, 7, 4, 3, 4, 0,  // -x
      0, 1, 2, 0, 2, 3,  // bottom
  };
  const int base = static_cast<int>(vertices.size());
  const bool mirrored = Mirrors(localToWorld);
  for (const Vec3& c : corners) vertices.push_back(Vec3(localToWorld * Vec4(c, 1.0f)));
  for (size_t t = 0; t < std::size(kTop); t += 3) {
    PushTriangle(indices, base + kTop[t], base + kTop[t + 1], base + kTop[t + 2], mirrored);
    areas.push_back(area);
  }
  // Only the box's own top can be walkable, so a box rolled onto its side does not offer the face
  // that now points up.
  for (size_t t = 0; t < std::size(kSides); t += 3) {
    PushTriangle(indices, base + kSides[t], base + kSides[t + 1], base + kSides[t + 2], mirrored);
    areas.push_back(NavArea::NotWalkable);
  }
}

// ---------------------------------------------------------------- sources

NavMeshSource::~NavMeshSource() {
  // Components may outlive the engine at shutdown, so its presence is checked before the module is
  // looked up. The removal keeps the list from holding a destroyed source.
  if (!Engine::HasCurrent()) return;
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>())
    NavMeshModule::RemoveItem(m->sources_, this);
}

// Registering only makes the source available to later builds; meshes that already exist do not
// change.
void NavMeshSource::OnEnable() {
  NavMeshModule::AddUnique(NavMeshModule::Current().sources_, static_cast<NavMeshSource*>(this));
}

void NavMeshSource::OnDisable() {
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>())
    NavMeshModule::RemoveItem(m->sources_, static_cast<NavMeshSource*>(this));
}

void NavMeshSource::SourceFields(FieldVisitor& v) {
  v("area", area);
}

void NavMeshBoxSource::GetWorldBounds(Vec3& min, Vec3& max) const {
  const Mat4& m = transform().localToWorldMatrix();
  const Vec3 lo = center - glm::abs(size) * 0.5f, hi = center + glm::abs(size) * 0.5f;
  min = Vec3(std::numeric_limits<float>::max());
  // The box starts inverted so that the first point sets both ends.
  max = -min;
  for (int i = 0; i < 8; ++i) {
    Vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    GrowBounds(Vec3(m * Vec4(c, 1.0f)), min, max);
  }
}

void NavMeshBoxSource::CollectTriangles(NavMeshGeometry& out) const {
  // The absolute size keeps min below max for negative sizes, which AddBox needs for outward
  // faces: a size of -2 covers the same span as 2.
  const Vec3 half = glm::abs(size) * 0.5f;
  out.AddBox(transform().localToWorldMatrix(), center - half, center + half, area);
}

void NavMeshBoxSource::Fields(FieldVisitor& v) {
  SourceFields(v);
  v("center", center);
  v("size", size);
}

void NavMeshTriangleSource::GetWorldBounds(Vec3& min, Vec3& max) const {
  const Mat4& m = transform().localToWorldMatrix();
  min = Vec3(std::numeric_limits<float>::max());
  max = -min;
  // With no vertices the box stays inverted, and BuildNavMesh recognises that as a source with
  // nothing to add.
  for (const Vec3& p : vertices) GrowBounds(Vec3(m * Vec4(p, 1.0f)), min, max);
}

void NavMeshTriangleSource::CollectTriangles(NavMeshGeometry& out) const {
  out.AddTriangles(transform().localToWorldMatrix(), vertices.data(), vertices.size(), indices.data(),
                   indices.size(), area);
}

void NavMeshTriangleSource::Fields(FieldVisitor& v) {
  SourceFields(v);
  v("vertices", vertices);
  v("indices", indices);
}

}  // namespace engine
