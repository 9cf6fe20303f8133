/*
 * Turns facets, lathed profiles and chamfered boxes into triangle lists with normals, colours and
 * uvs, and seals them into a Mesh. Shapes funnel through Quad and Tri, which settle the winding,
 * drop slivers and append vertices in the current colour, while indices collect as 32-bit values.
 * Finish closes an open part, then computes bounds, smooth normals and the final index list, in an
 * order that matters. mirrored_ and color_ are shared state that Lathe and ChamferBox change and
 * put back.
 */
#include "engine/render/mesh/MeshBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace engine {

namespace {

std::atomic<uint32_t> nextMeshId{1};

// A facet this small against its edges is a sliver nobody sees; it only upsets normals.
bool Degenerate(const Vec3& n, const Vec3& a, const Vec3& b, const Vec3& c) {
  float edges = glm::dot(b - a, b - a) + glm::dot(c - a, c - a) + glm::dot(c - b, c - b);
  // Both sides grow with length to the fourth power, so this judges shape and not size: an
  // equilateral triangle of side 1 has 0.75 against 9e-12. The negated > also makes a NaN count as
  // degenerate.
  return !(glm::dot(n, n) > 1e-12f * edges * edges) || edges <= 0;
}

// Planar uvs in metres, projected along the face's main axis, so tiling textures line up.
Vec2 ProjectUv(const Vec3& p, const Vec3& n) {
  Vec3 a = glm::abs(n);
  if (a.x >= a.y && a.x >= a.z) return {p.z, p.y};
  if (a.y >= a.z) return {p.x, p.z};
  return {p.x, p.y};
}

Vec3 PlacePoint(const Mat4& m, const Vec3& p) {
  return Vec3(m * Vec4(p, 1.0f));
}

// Whole-cell coordinates, so nearly equal positions can compare equal and sort next to each other.
struct PositionKey {
  int64_t x, y, z;
  auto operator<=>(const PositionKey&) const = default;
};

void ComputeBounds(Mesh& m) {
  if (m.positions.empty()) {
    m.bounds = {};
    return;
  }
  Vec3 lo = m.positions[0], hi = m.positions[0];
  for (const Vec3& p : m.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  m.bounds = {(lo + hi) * 0.5f, hi - lo};
}

// Angle-weighted face normals summed over every vertex at the same place.
void ComputeSmoothNormals(Mesh& m, const std::vector<uint32_t>& indices) {
  const size_t n = m.positions.size();
  float extent = std::max({m.bounds.size.x, m.bounds.size.y, m.bounds.size.z, 1e-3f});
  // Scales with the mesh: a model 2 m across gets cells of 0.00002 m. The floor on the extent
  // keeps the cell above zero when all points coincide.
  float cell = extent * 1e-5f;
  // Vertices at one place share a slot: sort them by their rounded position and number the runs.
  std::vector<std::pair<PositionKey, uint32_t>> keyed(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec3& p = m.positions[i];
    keyed[i] = {{std::llround(p.x / cell), std::llround(p.y / cell), std::llround(p.z / cell)},
                static_cast<uint32_t>(i)};
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<uint32_t> slotOf(n);
  uint32_t slots = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && keyed[i].first != keyed[i - 1].first) ++slots;
    slotOf[keyed[i].second] = slots;
  }
  // Until here slots is the index of the last run; one more makes it the count, and an empty mesh
  // stays at 0.
  if (n > 0) ++slots;
  std::vector<Vec3> sums(slots, Vec3(0));
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    uint32_t v[3] = {indices[t], indices[t + 1], indices[t + 2]};
    Vec3 p[3] = {m.positions[v[0]], m.positions[v[1]], m.positions[v[2]]};
    Vec3 face = glm::cross(p[1] - p[0], p[2] - p[0]);
    float len = glm::length(face);
    if (len <= 0) continue;
    face /= len;
    for (int k = 0; k < 3; ++k) {
      Vec3 e1 = p[(k + 1) % 3] - p[k], e2 = p[(k + 2) % 3] - p[k];
      float l1 = glm::length(e1), l2 = glm::length(e2);
      if (l1 <= 0 || l2 <= 0) continue;
      // Weighting by angle makes the result independent of how a face is split: a square's corner
      // adds 90 degrees whether one triangle covers it or two of 45. The clamp keeps rounding from
      // pushing acos into NaN.
      float angle = std::acos(std::clamp(glm::dot(e1, e2) / (l1 * l2), -1.0f, 1.0f));
      sums[slotOf[v[k]]] += face * angle;
    }
  }
  m.smoothNormals.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Vec3 s = sums[slotOf[i]];
    float len = glm::length(s);
    // Both faces of a two-sided sheet cancel out: such a sheet keeps its own normals.
    m.smoothNormals[i] = len > 1e-4f ? s / len : m.normals[i];
  }
}

// Expects the final vertex list: 65535 vertices still fit 16 bits, their highest index being
// 65534, and one more switches to 32. The wide case takes over the caller's vector, so it must not
// be read afterwards.
void StoreIndices(Mesh& m, std::vector<uint32_t>& indices) {
  m.indices16.clear();
  m.indices32.clear();
  if (m.positions.size() <= 0xFFFF) {
    m.indexFormat = IndexFormat::UInt16;
    m.indices16.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) m.indices16[i] = static_cast<uint16_t>(indices[i]);
  } else {
    m.indexFormat = IndexFormat::UInt32;
    m.indices32 = std::move(indices);
  }
  // Relaxed order is enough, because the counter guards no other data.
  m.id = nextMeshId.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Color Shade(const Color& c, float factor) {
  return {std::clamp(c.r * factor, 0.0f, 1.0f), std::clamp(c.g * factor, 0.0f, 1.0f),
          std::clamp(c.b * factor, 0.0f, 1.0f), c.a};
}

uint32_t MeshBuilder::FlatVertex(const Vec3& p, const Vec3& n) {
  return Vertex(p, n, ProjectUv(p, n));
}

// Appends to four lists in step, so the returned index is valid in each; smoothNormals stays empty
// until Finish fills it.
uint32_t MeshBuilder::Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
  mesh_.positions.push_back(p);
  mesh_.normals.push_back(n);
  mesh_.colors.push_back(color_);
  mesh_.uvs.push_back(uv);
  return static_cast<uint32_t>(mesh_.positions.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  // Turns the winding but not the normals, which the caller already gave to Vertex.
  if (mirrored_) std::swap(b, c);
  indices_.insert(indices_.end(), {a, b, c});
}

void MeshBuilder::Tri(const Vec3& a, const Vec3& b0, const Vec3& c0) {
  // Swapped before the cross product so that the normal agrees with the winding. The indices are
  // then added directly, since Triangle would swap them a second time.
  const Vec3& b = mirrored_ ? c0 : b0;
  const Vec3& c = mirrored_ ? b0 : c0;
  Vec3 n = glm::cross(b - a, c - a);
  if (Degenerate(n, a, b, c)) return;
  n = glm::normalize(n);
  uint32_t i = FlatVertex(a, n), j = FlatVertex(b, n), k = FlatVertex(c, n);
  indices_.insert(indices_.end(), {i, j, k});
}

void MeshBuilder::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  Vec3 p[4] = {a, b, c, d};
  // Exchanging the second and fourth points reverses the loop: a, b, c, d becomes a, d, c, b. The
  // flag is cleared below so that Tri doesn't turn it back.
  if (mirrored_) std::swap(p[1], p[3]);
  Vec3 n1 = glm::cross(p[1] - p[0], p[2] - p[0]);
  Vec3 n2 = glm::cross(p[2] - p[0], p[3] - p[0]);
  bool bad1 = Degenerate(n1, p[0], p[1], p[2]), bad2 = Degenerate(n2, p[0], p[2], p[3]);
  bool was = mirrored_;
  mirrored_ = false;
  // Allows about a quarter of a degree between the halves. A planar quad costs four vertices, a
  // bent one six. When one half has collapsed the other is still added, which is how Lathe closes
  // its bands at r = 0.
  if (!bad1 && !bad2 && glm::dot(glm::normalize(n1), glm::normalize(n2)) > 0.99999f) {
    Vec3 n = glm::normalize(n1 + n2);
    uint32_t i0 = FlatVertex(p[0], n), i1 = FlatVertex(p[1], n), i2 = FlatVertex(p[2], n),
             i3 = FlatVertex(p[3], n);
    indices_.insert(indices_.end(), {i0, i1, i2, i0, i2, i3});
  } else {
    if (!bad1) Tri(p[0], p[1], p[2]);
    if (!bad2) Tri(p[0], p[2], p[3]);
  }
  mirrored_ = was;
}

void MeshBuilder::Polygon(std::span<const Vec3> loop) {
  if (loop.size() < 3) return;
  if (loop.size() == 3) {
    Tri(loop[0], loop[1], loop[2]);
    return;
  }
  // The mean of the corners, not of the area. A hexagon gives six triangles, the last wrapping
  // round to loop[0].
  Vec3 centre(0);
  for (const Vec3& p : loop) centre += p;
  centre /= static_cast<float>(loop.size());
  for (size_t i = 0; i < loop.size(); ++i) Tri(centre, loop[i], loop[(i + 1) % loop.size()]);
}

void MeshBuilder::Lathe(std::span<const ProfilePoint> profile, int segments, const Mat4& place, float phase) {
  if (profile.size() < 2 || segments < 3) return;
  // A mirroring placement turns the surface inside out unless the winding turns with it.
  bool flip = glm::determinant(glm::mat3(place)) < 0;
  bool was = mirrored_;
  // Two reversals cancel: a mirroring placement in a builder already mirrored leaves the winding
  // as given.
  mirrored_ = was != flip;
  Color saved = color_;
  const float step = 2.0f * mathf::kPi / static_cast<float>(segments);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const ProfilePoint& lo = profile[i];
    const ProfilePoint& hi = profile[i + 1];
    color_ = lo.color;
    for (int k = 0; k < segments; ++k) {
      float a0 = phase + step * static_cast<float>(k), a1 = phase + step * static_cast<float>(k + 1);
      Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
      Vec3 p00 = PlacePoint(place, d0 * lo.r + Vec3(0, lo.y, 0));
      Vec3 p10 = PlacePoint(place, d0 * hi.r + Vec3(0, hi.y, 0));
      Vec3 p11 = PlacePoint(place, d1 * hi.r + Vec3(0, hi.y, 0));
      Vec3 p01 = PlacePoint(place, d1 * lo.r + Vec3(0, lo.y, 0));
      Quad(p00, p10, p11, p01);
    }
  }
  color_ = saved;
  mirrored_ = was;
}

void MeshBuilder::ChamferBox(const Vec3& min, const Vec3& max, float chamfer, const Color& chamferColor,
                             const Mat4& place) {
  Vec3 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  // Capped at half the shortest side so the inset faces can't turn inside out: a 2 x 2 x 0.4 box
  // asked for 0.5 gets 0.2. min must not exceed max on any axis, or the clamp's bounds would
  // cross.
  float c = std::clamp(chamfer, 0.0f, std::min({half.x, half.y, half.z}));
  bool flip = glm::determinant(glm::mat3(place)) < 0;
  bool was = mirrored_;
  mirrored_ = was != flip;
  // The corner of the face across `axis` nearest the box corner with signs `s`.
  auto point = [&](const Vec3& s, int axis) {
    Vec3 p;
    // About a centre at 0 with half 1 and c 0.1, the +x face has its corners at x = 1 and y, z =
    // ±0.9. With c = 0 the three points at a box corner coincide, so the strips and corner
    // triangles collapse and are dropped.
    for (int a = 0; a < 3; ++a) p[a] = centre[a] + s[a] * (a == axis ? half[a] : half[a] - c);
    return PlacePoint(place, p);
  };
  Color face = color_;
  // Faces: for each axis and side, the inset rectangle, counter-clockwise seen from outside.
  for (int axis = 0; axis < 3; ++axis) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float side : {-1.0f, 1.0f}) {
      Vec3 s[4];
      const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        s[k][axis] = side;
        s[k][u] = us[k];
        s[k][v] = vs[k];
      }
      // (u, v, axis) is right-handed, so this order faces +axis; the far side turns it round.
      if (side > 0)
        Quad(point(s[0], axis), point(s[1], axis), point(s[2], axis), point(s[3], axis));
      else
        Quad(point(s[0], axis), point(s[3], axis), point(s[2], axis), point(s[1], axis));
    }
  }
  color_ = chamferColor;
  // Edge strips: along the third axis w, between the faces across a and b.
  for (int w = 0; w < 3; ++w) {
    int a = (w + 1) % 3, b = (w + 2) % 3;
    for (float sa : {-1.0f, 1.0f})
      for (float sb : {-1.0f, 1.0f}) {
        Vec3 lo, hi;
        lo[w] = -1;
        hi[w] = 1;
        lo[a] = hi[a] = sa;
        lo[b] = hi[b] = sb;
        Vec3 q[4] = {point(lo, a), point(hi, a), point(hi, b), point(lo, b)};
        // Going from face a to face b around +w is counter-clockwise only when sa * sb > 0.
        if (sa * sb > 0)
          Quad(q[0], q[3], q[2], q[1]);
        else
          Quad(q[0], q[1], q[2], q[3]);
      }
  }
  // Corners.
  for (int i = 0; i < 8; ++i) {
    Vec3 s((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    Vec3 px = point(s, 0), py = point(s, 1), pz = point(s, 2);
    // At the all-positive corner px, py, pz runs counter-clockwise from outside; each flipped sign
    // mirrors the corner and reverses that, so the product decides.
    if (s.x * s.y * s.z > 0)
      Tri(px, py, pz);
    else
      Tri(px, pz, py);
  }
  color_ = face;
  mirrored_ = was;
}

void MeshBuilder::BeginPart(std::string name, const Vec3& pivot) {
  // Parts don't nest: starting one ends the one before. Geometry added while none is open belongs
  // to no part.
  if (inPart_) EndPart();
  MeshPart part;
  part.name = std::move(name);
  part.pivot = pivot;
  part.firstVertex = vertexCount();
  part.firstIndex = static_cast<uint32_t>(indices_.size());
  mesh_.parts.push_back(std::move(part));
  inPart_ = true;
}

void MeshBuilder::EndPart() {
  if (!inPart_) return;
  MeshPart& part = mesh_.parts.back();
  part.vertexCount = vertexCount() - part.firstVertex;
  part.indexCount = static_cast<uint32_t>(indices_.size()) - part.firstIndex;
  inPart_ = false;
}

Mesh MeshBuilder::Finish() {
  // Must come before the moves, since it measures the lists and writes to the last part.
  EndPart();
  Mesh out = std::move(mesh_);
  std::vector<uint32_t> indices = std::move(indices_);
  mesh_ = {};
  indices_ = {};
  color_ = Color::White();
  mirrored_ = false;
  ComputeBounds(out);
  // Needs the bounds for its cell size, and the indices before StoreIndices may take them away.
  ComputeSmoothNormals(out, indices);
  StoreIndices(out, indices);
  return out;
}

bool ExtractPart(const Mesh& whole, std::string_view name, Mesh& out) {
  const MeshPart* part = whole.FindPart(name);
  if (!part) return false;
  // Cleared before whole is read, so the two must be different meshes.
  out = {};
  auto range = [&](const auto& v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    return std::vector<T>(v.begin() + part->firstVertex, v.begin() + part->firstVertex + part->vertexCount);
  };
  out.positions = range(whole.positions);
  for (Vec3& p : out.positions) p -= part->pivot;
  out.normals = range(whole.normals);
  // Copied rather than recomputed, so places shared with neighbouring parts keep normals that
  // average in those parts' faces.
  out.smoothNormals = range(whole.smoothNormals);
  out.colors = range(whole.colors);
  out.uvs = range(whole.uvs);
  std::vector<uint32_t> indices(part->indexCount);
  // Rebases to the part's own vertices: with firstVertex 100, index 103 becomes 3. A triangle
  // reaching outside the part's range would give a wrong index.
  for (uint32_t i = 0; i < part->indexCount; ++i)
    indices[i] = whole.Index(part->firstIndex + i) - part->firstVertex;
  MeshPart only = *part;
  only.firstVertex = only.firstIndex = 0;
  only.pivot = Vec3(0);
  out.parts.push_back(std::move(only));
  ComputeBounds(out);
  StoreIndices(out, indices);
  return true;
}

void Mesh::CopyIndices(std::vector<uint32_t>& out) const {
  out.resize(indexCount());
  for (size_t i = 0; i < out.size(); ++i) out[i] = Index(i);
}

// The first match wins when names repeat. The pointer leads into parts, so it lasts as long as
// that vector is left alone.
const MeshPart* Mesh::FindPart(std::string_view name) const {
  for (const MeshPart& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace engine
