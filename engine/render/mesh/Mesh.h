// Mesh: a built triangle mesh on the CPU, vertex-coloured so one toon material can draw a
// whole model, with named parts for the pieces a model moves (a limb, a turning head).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class IndexFormat { UInt16, UInt32 };

// A named piece of a mesh: its ranges and the point it turns about, in the mesh's space.
struct MeshPart {
  std::string name;
  uint32_t firstVertex = 0, vertexCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;
  Vec3 pivot{0, 0, 0};
};

// Triangles are wound so that cross(b - a, c - a) points out of the surface (counter-clockwise
// seen from outside in the engine's coordinates). Every per-vertex list has one entry per position.
// A built mesh never changes, so it can be uploaded once.
struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // shading normals: per face where the model is flat-shaded
  // One normal per position, averaged over every face that meets there, so an outline shell
  // pushed out along them stays closed across the hard edges of flat shading.
  std::vector<Vec3> smoothNormals;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;
  // Exactly one of these holds the triangles: 16-bit while the vertices fit.
  std::vector<uint16_t> indices16;
  std::vector<uint32_t> indices32;
  IndexFormat indexFormat = IndexFormat::UInt16;
  Bounds bounds;
  std::vector<MeshPart> parts;
  uint32_t id = 0;  // unique among the meshes built in this run; 0 for one never built

  size_t vertexCount() const { return positions.size(); }
  size_t indexCount() const {
    return indexFormat == IndexFormat::UInt16 ? indices16.size() : indices32.size();
  }
  size_t triangleCount() const { return indexCount() / 3; }
  uint32_t Index(size_t i) const { return indexFormat == IndexFormat::UInt16 ? indices16[i] : indices32[i]; }
  const void* indexData() const {
    return indexFormat == IndexFormat::UInt16 ? static_cast<const void*>(indices16.data())
                                              : static_cast<const void*>(indices32.data());
  }
  size_t indexSize() const { return indexFormat == IndexFormat::UInt16 ? 2 : 4; }
  // Widens the indices for a consumer that takes one format; `out` is replaced.
  void CopyIndices(std::vector<uint32_t>& out) const;
  // Null when there is no part of that name.
  const MeshPart* FindPart(std::string_view name) const;
};

}  // namespace engine
