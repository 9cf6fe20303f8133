// The sea's sheet: the Plane's grid near the centre, long cells beyond where the fog hides it.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/render/mesh/ShapeBuilders.h"
#include "engine/render/mesh/Shapes.h"
#include "game/render/GameShapeBuilders.h"

namespace game::shapes {

using engine::MeshBuilder;
using engine::MeshSource;
using engine::Vec2;
using engine::Vec3;
using engine::shapes::Count;

namespace {

float Cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}

// The point where the ray from the centre through `v` leaves the half-size box `half`.
Vec2 OnEdge(Vec2 v, Vec2 half) {
  const float sx = v.x != 0 ? half.x / std::abs(v.x) : INFINITY;
  const float sz = v.y != 0 ? half.y / std::abs(v.y) : INFINITY;
  if (sx <= sz) return {std::copysign(half.x, v.x), v.y * sx};
  return {v.x * sz, std::copysign(half.y, v.y)};
}

}  // namespace

void Sea(const MeshSource& s, MeshBuilder& b) {
  const int cx = Count(s.segments, 1, 16);
  const int cz = Count(s.rows, 1, cx);
  const float reach = s.Parameter(RegisterShapes().reach);
  b.SetColor(engine::SlotColor(s, 0));
  // The Plane's lattice, by the same arithmetic, so the kept cells sit exactly where the Plane's do;
  // j runs along -z.
  std::vector<float> xs(size_t(cx) + 1), zs(size_t(cz) + 1);
  for (int i = 0; i <= cx; ++i) xs[size_t(i)] = (float(i) / float(cx) - 0.5f) * s.size.x;
  for (int j = 0; j <= cz; ++j) zs[size_t(j)] = (0.5f - float(j) / float(cz)) * s.size.z;
  const auto nearest = [](float a, float c) {
    return a <= 0 && c >= 0 ? 0.0f : std::min(std::abs(a), std::abs(c));
  };
  const size_t stride = size_t(cx) + 1;
  const auto vertex = [&](int i, int j) { return size_t(j) * stride + size_t(i); };
  const auto cell = [&](int i, int j) { return size_t(j) * size_t(cx) + size_t(i); };

  // Cells that come within `reach` of the centre keep the grid's own two triangles.
  std::vector<char> kept(size_t(cx) * size_t(cz));
  for (int j = 0; j < cz; ++j)
    for (int i = 0; i < cx; ++i) {
      const float nx = nearest(xs[size_t(i)], xs[size_t(i) + 1]),
                  nz = nearest(zs[size_t(j) + 1], zs[size_t(j)]);
      kept[cell(i, j)] = nx * nx + nz * nz < reach * reach;
    }
  const auto isKept = [&](int i, int j) { return i >= 0 && j >= 0 && i < cx && j < cz && kept[cell(i, j)]; };

  // The kept cells' outline, walked with the centre on the left (angle about the centre rising): the
  // band needs one closed loop that every ray from the centre crosses once.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> next(stride * (size_t(cz) + 1), kNone);
  size_t edges = 0, start = 0;
  const auto link = [&](int i0, int j0, int i1, int j1) {
    next[vertex(i0, j0)] = uint32_t(vertex(i1, j1));
    start = vertex(i0, j0);
    ++edges;
  };
  for (int j = 0; j < cz; ++j)
    for (int i = 0; i < cx; ++i) {
      if (!isKept(i, j)) continue;
      if (!isKept(i, j + 1)) link(i, j + 1, i + 1, j + 1);  // the -z side, toward +x
      if (!isKept(i + 1, j)) link(i + 1, j + 1, i + 1, j);  // the +x side, toward +z
      if (!isKept(i, j - 1)) link(i + 1, j, i, j);          // the +z side, toward -x
      if (!isKept(i - 1, j)) link(i, j, i, j + 1);          // the -x side, toward -z
    }
  const auto at = [&](size_t v) { return Vec2(xs[v % stride], zs[v / stride]); };
  std::vector<size_t> loop;
  bool banded = edges > 0;
  for (size_t v = start; banded && loop.size() < edges; v = next[v]) {
    if (next[v] == kNone || Cross(at(v), at(next[v])) <= 0) banded = false;
    loop.push_back(v);
    if (next[v] == start) break;
  }
  if (banded && loop.size() != edges) banded = false;
  // No such loop (a reach that keeps no cell): the plain grid, every cell kept.
  if (!banded) std::fill(kept.begin(), kept.end(), char(1));

  // The kept cells, vertices in the grid's order and quads split as the Plane splits them.
  std::vector<uint32_t> index(next.size(), kNone);
  std::vector<char> used(next.size());
  for (int j = 0; j < cz; ++j)
    for (int i = 0; i < cx; ++i)
      if (kept[cell(i, j)])
        for (size_t v : {vertex(i, j), vertex(i + 1, j), vertex(i, j + 1), vertex(i + 1, j + 1)}) used[v] = 1;
  // Where each vertex went, by its index less the first, for the band's windings.
  const uint32_t base = b.vertexCount();
  std::vector<Vec2> placed;
  const auto place = [&](Vec2 p, Vec2 uv) {
    placed.push_back(p);
    return b.Vertex({p.x, 0, p.y}, {0, 1, 0}, uv);
  };
  const auto add = [&](Vec2 p) { return place(p, {p.x / s.size.x + 0.5f, p.y / s.size.z + 0.5f}); };
  for (int j = 0; j <= cz; ++j)
    for (int i = 0; i <= cx; ++i)
      if (used[vertex(i, j)])
        index[vertex(i, j)] =
            place({xs[size_t(i)], zs[size_t(j)]}, {float(i) / float(cx), 1 - float(j) / float(cz)});
  for (int j = 0; j < cz; ++j)
    for (int i = 0; i < cx; ++i) {
      if (!kept[cell(i, j)]) continue;
      const uint32_t a = index[vertex(i, j)], a1 = index[vertex(i + 1, j)];
      const uint32_t c = index[vertex(i + 1, j + 1)], below = index[vertex(i, j + 1)];
      b.Triangle(a, a1, c);
      b.Triangle(a, c, below);
    }
  if (!banded) return;

  // The band: each outline edge runs out along the rays through its ends to the sheet's edge, the
  // corners the rays pass between joining in, so the band meets the grid vertex to vertex.
  const Vec2 half(0.5f * s.size.x, 0.5f * s.size.z);
  const std::array<Vec2, 4> corners{Vec2(half.x, half.y), Vec2(-half.x, half.y), Vec2(-half.x, -half.y),
                                    Vec2(half.x, -half.y)};
  std::vector<uint32_t> outer(loop.size());
  for (size_t k = 0; k < loop.size(); ++k) {
    const Vec2 p = at(loop[k]);
    outer[k] = std::abs(p.x) >= half.x || std::abs(p.y) >= half.y ? index[loop[k]] : add(OnEdge(p, half));
  }
  const auto triangle = [&](uint32_t p, uint32_t q, uint32_t r) {
    if (p == q || q == r || p == r) return;
    const Vec2 a = placed[p - base], c = placed[q - base], d = placed[r - base];
    const float turn = (c.y - a.y) * (d.x - a.x) - (c.x - a.x) * (d.y - a.y);
    if (std::abs(turn) <= 1e-9f * s.size.x * s.size.z) return;
    // Facing +y as the grid does.
    if (turn > 0)
      b.Triangle(p, q, r);
    else
      b.Triangle(p, r, q);
  };
  std::array<uint32_t, 6> chain{};
  for (size_t k = 0; k < loop.size(); ++k) {
    const size_t l = (k + 1) % loop.size();
    const Vec2 v = at(loop[k]), w = at(loop[l]);
    size_t n = 0;
    chain[n++] = outer[k];
    // The box's corners strictly between the two rays, in the order the rays sweep past them.
    for (const Vec2& c : corners)
      if (Cross(v, c) > 0 && Cross(c, w) > 0) {
        size_t m = n;
        chain[n++] = add(c);
        for (; m > 1 && Cross(placed[chain[m - 1] - base], c) < 0; --m) std::swap(chain[m], chain[m - 1]);
      }
    chain[n++] = outer[l];
    // A fan from the edge's first end: every spoke stays between the two rays, inside the band.
    triangle(index[loop[k]], index[loop[l]], chain[n - 1]);
    for (size_t m = n - 1; m > 0; --m) triangle(index[loop[k]], chain[m], chain[m - 1]);
  }
}

}  // namespace game::shapes
