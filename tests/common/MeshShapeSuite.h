// What every built shape must be, whoever registered it: consistent index and vertex lists, no
// degenerate triangles, windings that agree with the normals, closed shapes facing out, bounds
// that follow the parameters and smooth normals that agree where positions meet. Include this in
// one file per test binary and instantiate MeshShapes and MeshClosedShapes with a table of cases.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/mesh/Shapes.h"

// Found by argument lookup when a parameterised test names its case.
namespace engine {
inline void PrintTo(const MeshSource& s, std::ostream* os) {
  *os << ShapeName(s.shape) << " " << s.size.x << " x " << s.size.y << " x " << s.size.z;
}
}  // namespace engine

namespace meshtest {

using DVec3 = glm::dvec3;

inline engine::MeshSource Source(engine::MeshShape shape, engine::Vec3 size, int segments = 16,
                                 int rows = 0) {
  engine::MeshSource s;
  s.shape = shape;
  s.size = size;
  s.segments = segments;
  s.rows = rows;
  return s;
}

inline engine::MeshSource Seeded(engine::MeshSource s, int seed) {
  s.seed = seed;
  return s;
}

inline engine::Mesh Build(const engine::MeshSource& s) {
  engine::Mesh m;
  EXPECT_TRUE(engine::BuildMesh(s, m)) << engine::ShapeName(s.shape);
  return m;
}

struct Triangle {
  DVec3 a, b, c;
  uint32_t i, j, k;
  DVec3 Normal() const { return glm::cross(b - a, c - a); }
};

inline std::vector<Triangle> Triangles(const engine::Mesh& m) {
  std::vector<Triangle> out;
  for (size_t t = 0; t + 2 < m.indexCount(); t += 3) {
    uint32_t i = m.Index(t), j = m.Index(t + 1), k = m.Index(t + 2);
    out.push_back({DVec3(m.positions[i]), DVec3(m.positions[j]), DVec3(m.positions[k]), i, j, k});
  }
  return out;
}

inline double Diagonal(const engine::Mesh& m) {
  return glm::length(DVec3(m.bounds.size));
}

// How many times the closed surfaces wind around `p`: 1 inside one outward-facing solid, 0 outside.
inline double WindingNumber(const std::vector<Triangle>& tris, const DVec3& p) {
  double total = 0;
  for (const Triangle& t : tris) {
    DVec3 a = t.a - p, b = t.b - p, c = t.c - p;
    double la = glm::length(a), lb = glm::length(b), lc = glm::length(c);
    double num = glm::dot(a, glm::cross(b, c));
    double den = la * lb * lc + glm::dot(a, b) * lc + glm::dot(a, c) * lb + glm::dot(b, c) * la;
    total += 2 * std::atan2(num, den);
  }
  return total / (4 * engine::mathf::kPi);
}

// The highest point where a vertical line through (x, z) meets the mesh, and the normal there.
inline std::optional<std::pair<double, DVec3>> TopHit(const std::vector<Triangle>& tris, double x, double z) {
  std::optional<std::pair<double, DVec3>> best;
  for (const Triangle& t : tris) {
    // Barycentric test in the xz plane.
    double d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
    if (std::fabs(d) < 1e-12) continue;
    double l1 = ((t.b.z - t.c.z) * (x - t.c.x) + (t.c.x - t.b.x) * (z - t.c.z)) / d;
    double l2 = ((t.c.z - t.a.z) * (x - t.c.x) + (t.a.x - t.c.x) * (z - t.c.z)) / d;
    double l3 = 1 - l1 - l2;
    if (l1 < 0 || l2 < 0 || l3 < 0) continue;
    double y = l1 * t.a.y + l2 * t.b.y + l3 * t.c.y;
    if (!best || y > best->first) best = {{y, glm::normalize(t.Normal())}};
  }
  return best;
}

struct ShapeCase {
  const char* name;
  engine::MeshSource source;
  bool closed;            // a set of closed surfaces (else a sheet)
  engine::Vec3 min, max;  // expected bounds
  engine::Vec3 checked;   // 1 on the axes whose bounds follow from the parameters alone
};

inline void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

inline std::vector<ShapeCase> ClosedCases(const std::vector<ShapeCase>& cases) {
  std::vector<ShapeCase> closed;
  for (const ShapeCase& c : cases)
    if (c.closed) closed.push_back(c);
  return closed;
}

inline std::string CaseName(const ::testing::TestParamInfo<ShapeCase>& info) {
  return info.param.name;
}

class MeshShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapes, IndicesAndVertexListsAreConsistent) {
  engine::Mesh m = Build(GetParam().source);
  ASSERT_GT(m.triangleCount(), 0u);
  EXPECT_EQ(m.indexCount() % 3, 0u);
  const size_t n = m.vertexCount();
  EXPECT_EQ(m.normals.size(), n);
  EXPECT_EQ(m.smoothNormals.size(), n);
  EXPECT_EQ(m.colors.size(), n);
  EXPECT_EQ(m.uvs.size(), n);
  EXPECT_EQ(m.indexFormat, engine::IndexFormat::UInt16);
  EXPECT_NE(m.id, 0u);
  for (size_t i = 0; i < m.indexCount(); ++i) ASSERT_LT(m.Index(i), n) << "index " << i;
  for (size_t v = 0; v < n; ++v) {
    ASSERT_NEAR(glm::length(m.normals[v]), 1.0f, 1e-4f) << v;
    ASSERT_TRUE(std::isfinite(m.positions[v].x + m.positions[v].y + m.positions[v].z)) << v;
  }
}

TEST_P(MeshShapes, NoDegenerateTriangles) {
  engine::Mesh m = Build(GetParam().source);
  const double scale = Diagonal(m);
  int degenerate = 0;
  for (const Triangle& t : Triangles(m))
    if (glm::length(t.Normal()) < 1e-7 * scale * scale) ++degenerate;
  EXPECT_EQ(degenerate, 0);
}

TEST_P(MeshShapes, EveryTriangleWindsTheWayItsNormalsFace) {
  engine::Mesh m = Build(GetParam().source);
  int disagree = 0;
  for (const Triangle& t : Triangles(m)) {
    DVec3 n = glm::normalize(t.Normal());
    for (uint32_t v : {t.i, t.j, t.k})
      if (glm::dot(n, DVec3(m.normals[v])) < 0.5) ++disagree;
  }
  EXPECT_EQ(disagree, 0);
}

// Stepping out through any face of a closed shape drops the winding number by one: the face is
// wound counter-clockwise seen from outside. Pieces may overlap (a leg inside a boot) but never
// share a plane, so this holds for every face.
class MeshClosedShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshClosedShapes, FaceOutwardEverywhere) {
  engine::Mesh m = Build(GetParam().source);
  auto tris = Triangles(m);
  const double eps = 1e-6 * Diagonal(m);
  int wrong = 0;
  for (const Triangle& t : tris) {
    // Two off-centre points: another piece's face may pass by one of them, hardly by both.
    DVec3 n = glm::normalize(t.Normal());
    bool out = false;
    for (DVec3 w : {DVec3(0.23, 0.31, 0.46), DVec3(0.52, 0.17, 0.31)}) {
      DVec3 p = w.x * t.a + w.y * t.b + w.z * t.c;
      double jump = WindingNumber(tris, p - n * eps) - WindingNumber(tris, p + n * eps);
      out = out || std::fabs(jump - 1) < 0.05;
    }
    if (!out) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "of " << tris.size() << " triangles";
  EXPECT_NEAR(WindingNumber(tris, DVec3(m.bounds.max()) * 3.0 + 1.0), 0, 1e-6);
}

TEST_P(MeshShapes, BoundsFollowTheParameters) {
  const ShapeCase& c = GetParam();
  engine::Mesh m = Build(c.source);
  const float tol = 1e-4f * glm::length(m.bounds.size) + 1e-6f;
  for (int a = 0; a < 3; ++a) {
    if (c.checked[a] == 0) continue;
    EXPECT_NEAR(m.bounds.min()[a], c.min[a], tol) << "axis " << a;
    EXPECT_NEAR(m.bounds.max()[a], c.max[a], tol) << "axis " << a;
  }
}

// What an outline shell needs: one unit normal per place, whichever facet a vertex belongs to.
TEST_P(MeshShapes, SmoothNormalsAgreeWherePositionsMeet) {
  engine::Mesh m = Build(GetParam().source);
  std::map<std::tuple<float, float, float>, engine::Vec3> seen;
  int split = 0;
  for (size_t v = 0; v < m.vertexCount(); ++v) {
    ASSERT_NEAR(glm::length(m.smoothNormals[v]), 1.0f, 1e-4f);
    const engine::Vec3& p = m.positions[v];
    auto [it, added] = seen.emplace(std::tuple(p.x, p.y, p.z), m.smoothNormals[v]);
    if (!added && glm::dot(it->second, m.smoothNormals[v]) < 0.9999f && !GetParam().source.twoSided) ++split;
  }
  EXPECT_EQ(split, 0);
}

}  // namespace meshtest
