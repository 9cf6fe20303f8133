// WorldDrawList: the quads of UI canvases that stand in the world, built by the UI each frame in world
// units and drawn by the backend among the scene's see-through things, depth-tested against the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"

namespace engine {

struct WorldVertex {
  Vec3 position;   // world units
  uint32_t color;  // PackRGBA8, straight alpha
  Vec2 uv;
};
static_assert(sizeof(WorldVertex) == 24);

// A run of triangles that share a texture.
struct WorldBatch {
  TextureHandle texture = kNoTexture;
  uint32_t firstIndex = 0;  // into WorldDrawList::indices
  uint32_t indexCount = 0;
};

// One canvas: its batches are drawn in order, and the whole canvas is sorted with the scene's
// transparent things by the distance of its centre (and first by its sorting order).
struct WorldPanel {
  Vec3 center{0}, extents{0};  // the box around its quads, for culling and sorting
  int sortingOrder = 0;
  uint32_t firstBatch = 0, batchCount = 0;
};

// Indices count from the list's first vertex. The lists keep their capacity across Clear().
struct WorldDrawList {
  std::vector<WorldVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<WorldBatch> batches;
  std::vector<WorldPanel> panels;

  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
    panels.clear();
  }
  bool Empty() const { return panels.empty(); }
};

}  // namespace engine
