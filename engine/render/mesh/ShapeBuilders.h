// What a shape's builder works with: counts brought into range, grids of shared vertices for
// smooth sheets, and the engine's primitive builders (registered as Cube .. Quad).
#pragma once

#include <cstdint>

#include "engine/render/mesh/MeshBuilder.h"
#include "engine/render/mesh/Shapes.h"

namespace engine::shapes {

inline constexpr int kMaxCount = 256;

// Counts as given, raised to `min` and capped; 0 or less picks `fallback`.
int Count(int value, int min, int fallback);

// A grid of shared vertices over (s, t) in [0, 1]^2, facing where `normal` says; the quads run
// (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1), which faces the side the caller picked. `back`
// builds the same grid facing the other way, for a sheet's back face.
template <class PointFn, class NormalFn>
void SheetGrid(MeshBuilder& b, int cellsS, int cellsT, PointFn point, NormalFn normal, bool back) {
  const uint32_t first = b.vertexCount();
  const uint32_t stride = static_cast<uint32_t>(cellsS + 1);
  for (int j = 0; j <= cellsT; ++j)
    for (int i = 0; i <= cellsS; ++i) {
      float s = static_cast<float>(i) / static_cast<float>(cellsS);
      float t = static_cast<float>(j) / static_cast<float>(cellsT);
      Vec3 n = normal(s, t);
      b.Vertex(point(s, t), back ? -n : n, back ? Vec2(1 - s, 1 - t) : Vec2(s, 1 - t));
    }
  for (int j = 0; j < cellsT; ++j)
    for (int i = 0; i < cellsS; ++i) {
      uint32_t a = first + static_cast<uint32_t>(j) * stride + static_cast<uint32_t>(i);
      uint32_t c = a + stride + 1;
      if (back) {
        b.Triangle(a, c, a + 1);
        b.Triangle(a, a + stride, c);
      } else {
        b.Triangle(a, a + 1, c);
        b.Triangle(a, c, a + stride);
      }
    }
}

void Cube(const MeshSource& s, MeshBuilder& b);
void Sphere(const MeshSource& s, MeshBuilder& b);
void Cylinder(const MeshSource& s, MeshBuilder& b);
void Capsule(const MeshSource& s, MeshBuilder& b);
void Cone(const MeshSource& s, MeshBuilder& b);
void Plane(const MeshSource& s, MeshBuilder& b);
void Quad(const MeshSource& s, MeshBuilder& b);

}  // namespace engine::shapes
