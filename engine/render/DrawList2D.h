// A frame's 2D overlay as the UI builds it on the CPU: textured, coloured quads grouped into batches
// by texture and clip rect, drawn by the render backend on top of the 3D scene.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

// Opaque texture handle from RenderBackend::CreateTexture; 0 means "no texture" (drawn as plain white,
// so the vertex colour alone shows).
using TextureHandle = uint32_t;
constexpr TextureHandle kNoTexture = 0;

// Packs a colour as RGBA8 with red in the lowest byte, so the bytes in memory read R, G, B, A.
constexpr uint32_t PackRGBA8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
inline uint32_t PackRGBA8(const Color& c) {
  auto byte = [](float v) { return uint8_t(mathf::Clamp01(v) * 255.0f + 0.5f); };
  return PackRGBA8(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

struct Vertex2D {
  Vec2 pos;        // framebuffer pixels, origin bottom-left
  Vec2 uv;         // texture coordinates, v = 0 at the first row given to CreateTexture
  uint32_t color;  // PackRGBA8, multiplies the texture sample; straight (not premultiplied) alpha
};

// Scissor rectangle in framebuffer pixels, origin bottom-left (the same convention as glScissor).
struct ClipRect2D {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ClipRect2D&, const ClipRect2D&) = default;
};

struct Batch2D {
  TextureHandle texture = kNoTexture;
  uint32_t firstIndex = 0;  // into DrawList2D::indices
  uint32_t indexCount = 0;  // a multiple of 3 (triangles)
  bool clipped = false;     // when false, clip is ignored and the whole framebuffer is drawable
  ClipRect2D clip;
};

// Batches are drawn in order with alpha blending, no depth test; the lists keep their capacity across
// Clear() so a frame's rebuild does not allocate once warmed up.
struct DrawList2D {
  std::vector<Vertex2D> vertices;
  std::vector<uint32_t> indices;
  std::vector<Batch2D> batches;

  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  bool Empty() const { return batches.empty(); }

  // Appends an axis-aligned quad from min to max (pixels), extending the last batch when it has the same
  // texture and clip, else starting a new one.
  void AddQuad(TextureHandle texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, uint32_t color,
               const ClipRect2D* clip = nullptr) {
    const Vec2 p[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    const Vec2 t[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
    AddQuad(texture, p, t, color, clip);
  }

  // Appends any four-cornered quad (corners counter-clockwise), e.g. a rotated image.
  void AddQuad(TextureHandle texture, const Vec2 (&corners)[4], const Vec2 (&uvs)[4], uint32_t color,
               const ClipRect2D* clip = nullptr) {
    Batch2D& b = BatchFor(texture, clip);
    const auto base = uint32_t(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    b.indexCount += 6;
  }

  // The batch the next triangles go to: the last one if texture and clip match, else a new one.
  Batch2D& BatchFor(TextureHandle texture, const ClipRect2D* clip) {
    const bool clipped = clip != nullptr;
    if (!batches.empty()) {
      Batch2D& last = batches.back();
      if (last.texture == texture && last.clipped == clipped && (!clipped || last.clip == *clip)) return last;
    }
    Batch2D& b = batches.emplace_back();
    b.texture = texture;
    b.firstIndex = uint32_t(indices.size());
    b.clipped = clipped;
    if (clipped) b.clip = *clip;
    return b;
  }
};

}  // namespace engine
