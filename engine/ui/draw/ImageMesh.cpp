/*
 * Turns an element's rectangle into textured quads or a triangle fan in the 2D draw list.
 * Rectangles and uvs are cut in the element's own unrotated box space, and ScreenMap carries
 * points to pixels as the vertices are written. Sliced images and horizontal or vertical fills end
 * in AddImageQuad, which drops empty rectangles; a partial radial fill writes its own vertices and
 * indices.
 */
#include "engine/ui/draw/ImageMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/draw/SpriteSheet.h"

namespace engine::ui {

ScreenMap ScreenMap::For(const RectLayout& layout, float scale) {
  ScreenMap m;
  // Subtracting the canvas minimum puts the canvas's bottom-left corner at pixel (0, 0). With a
  // minimum of (-400, -300) and scale 2, a layout origin of (0, 0) lands at (800, 600).
  m.origin = (layout.origin - layout.canvasRect.min()) * scale;
  m.axisX = layout.axisX * scale;
  m.axisY = layout.axisY * scale;
  return m;
}

void AddImageQuad(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect, Vec2 uvMin,
                  Vec2 uvMax, uint32_t color) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const Vec2 lo = rect.min(), hi = rect.max();
  // Corners are mapped one by one, so a rotated element keeps its shape; the uvs must follow this
  // same order round the box.
  const Vec2 corners[4] = {map(lo), map({hi.x, lo.y}), map(hi), map({lo.x, hi.y})};
  const Vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  list.AddQuad(texture, corners, uvs, color);
}

void AddSlicedImage(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect,
                    const Sprite& sprite, uint32_t color) {
  if (rect.width <= 0 || rect.height <= 0) return;
  float left = sprite.border.x, bottom = sprite.border.y, right = sprite.border.z, top = sprite.border.w;
  // Opposite borders shrink by one factor until they just meet: 32 and 32 in a box 40 wide give k
  // = 0.625 and 20 each. The middle column then has no width and adds nothing.
  if (left + right > rect.width) {
    const float k = rect.width / (left + right);
    left *= k;
    right *= k;
  }
  if (bottom + top > rect.height) {
    const float k = rect.height / (bottom + top);
    bottom *= k;
    top *= k;
  }
  const Vec2 uvSpan = sprite.uvMax - sprite.uvMin;
  const Vec2 size = glm::max(sprite.size, Vec2(1));
  const float xs[4] = {rect.x, rect.x + left, rect.x + rect.width - right, rect.x + rect.width};
  const float ys[4] = {rect.y, rect.y + bottom, rect.y + rect.height - top, rect.y + rect.height};
  // The uv cuts use the sprite's full border, not the shrunken one, so a squeezed corner still
  // shows its whole picture. A border of 32 on a 128-pixel side cuts a quarter of the uv span from
  // that end.
  const float us[4] = {sprite.uvMin.x, sprite.uvMin.x + uvSpan.x * sprite.border.x / size.x,
                       sprite.uvMax.x - uvSpan.x * sprite.border.z / size.x, sprite.uvMax.x};
  const float vs[4] = {sprite.uvMin.y, sprite.uvMin.y + uvSpan.y * sprite.border.y / size.y,
                       sprite.uvMax.y - uvSpan.y * sprite.border.w / size.y, sprite.uvMax.y};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const Rect cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      AddImageQuad(list, texture, map, cell, {us[col], vs[row]}, {us[col + 1], vs[row + 1]}, color);
    }
}

namespace {

// A point on the edge of the square [-1, 1]² in the direction of `angle` (radians).
Vec2 OnSquare(float angle) {
  const Vec2 d{std::cos(angle), std::sin(angle)};
  // Dividing by the larger component pushes the unit vector out to the square: 45 degrees gives
  // (0.71, 0.71) / 0.71 = (1, 1). That component is at least about 0.71, so the divisor is never
  // zero.
  return d / std::max(std::fabs(d.x), std::fabs(d.y));
}

void AddRadial(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect, Vec2 uvMin,
               Vec2 uvMax, const FillSettings& fill, uint32_t color) {
  constexpr float kQuarter = mathf::kPi * 0.5f;
  // Origins 0..3 start at the bottom, right, top and left edge's middle.
  static constexpr float kStart[4] = {-kQuarter, 0, kQuarter, 2 * kQuarter};
  // The double remainder wraps negative origins too: -1 becomes 3.
  const float start = kStart[((fill.origin % 4) + 4) % 4];
  const float sweep = fill.amount * 4 * kQuarter;
  const float turn = fill.clockwise ? -1.0f : 1.0f;

  // The fan runs from the centre through the start point, each corner it passes and the end point.
  Vec2 edge[6];
  int count = 0;
  edge[count++] = OnSquare(start);
  for (int k = 0; k < 4; ++k) {
    // From an edge's middle, the corners lie 45, 135, 225 and 315 degrees into the sweep. An
    // amount of 0.25 sweeps 90 degrees and passes one corner, giving 3 edge points and 2
    // triangles; passing all four corners just fills edge[6].
    const float corner = kQuarter * 0.5f + kQuarter * static_cast<float>(k);
    if (corner >= sweep) break;
    edge[count++] = OnSquare(start + turn * corner);
  }
  edge[count++] = OnSquare(start + turn * sweep);

  auto vertex = [&](Vec2 n) {
    // The same 0..1 position drives both the pixel and the uv, so the picture stays in place while
    // the fan uncovers it.
    const Vec2 t = (n + 1.0f) * 0.5f;
    return Vertex2D{map(rect.min() + rect.size() * t), uvMin + (uvMax - uvMin) * t, color};
  };
  Batch2D& batch = list.BatchFor(texture, nullptr);
  const auto base = static_cast<uint32_t>(list.vertices.size());
  list.vertices.push_back(vertex({0, 0}));
  for (int i = 0; i < count; ++i) list.vertices.push_back(vertex(edge[i]));
  for (uint32_t i = 1; i < static_cast<uint32_t>(count); ++i) {
    list.indices.push_back(base);
    list.indices.push_back(base + i);
    list.indices.push_back(base + i + 1);
  }
  batch.indexCount += static_cast<uint32_t>(count - 1) * 3;
}

// A horizontal or vertical fill's share of `rect`: `amount` (the fill's, clamped) of it from the left
// or bottom, or from the right or top for origin 1.
Rect LinearShare(const Rect& rect, const FillSettings& fill, float amount) {
  Rect part = rect;
  const bool fromFar = fill.origin == 1;
  if (fill.method == FillMethod::Horizontal) {
    part.width = rect.width * amount;
    // Keeps the far edge fixed: a box 200 wide at x = 10 with amount 0.25 becomes 50 wide at x =
    // 160.
    if (fromFar) part.x = rect.x + rect.width - part.width;
  } else {
    part.height = rect.height * amount;
    if (fromFar) part.y = rect.y + rect.height - part.height;
  }
  return part;
}

}  // namespace

void AddFilledImage(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect,
                    Vec2 uvMin, Vec2 uvMax, const FillSettings& fill, uint32_t color) {
  const float amount = mathf::Clamp01(fill.amount);
  if (amount <= 0) return;
  // Taken before the radial branch, so a full circle is one quad and AddRadial gets amounts
  // strictly between 0 and 1.
  if (amount >= 1) return AddImageQuad(list, texture, map, rect, uvMin, uvMax, color);
  if (fill.method == FillMethod::Radial360) {
    FillSettings clamped = fill;
    clamped.amount = amount;
    return AddRadial(list, texture, map, rect, uvMin, uvMax, clamped, color);
  }
  // The uvs are cut where the share ends, along its axis.
  Vec2 lo = uvMin, hi = uvMax;
  const bool fromFar = fill.origin == 1;
  // Where the cut falls along the uv span. A quarter filled from the right cuts at 0.75 and moves
  // the low uv there, matching the box from LinearShare.
  const float t = fromFar ? 1 - amount : amount;
  if (fill.method == FillMethod::Horizontal)
    (fromFar ? lo.x : hi.x) = uvMin.x + (uvMax.x - uvMin.x) * t;
  else
    (fromFar ? lo.y : hi.y) = uvMin.y + (uvMax.y - uvMin.y) * t;
  AddImageQuad(list, texture, map, LinearShare(rect, fill, amount), lo, hi, color);
}

void AddFilledSlicedImage(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect,
                          const Sprite& sprite, const FillSettings& fill, uint32_t color) {
  if (fill.method == FillMethod::Radial360)
    return AddFilledImage(list, texture, map, rect, sprite.uvMin, sprite.uvMax, fill, color);
  const float amount = mathf::Clamp01(fill.amount);
  if (amount <= 0) return;
  // Slicing the shortened box keeps both end caps: at amount 0.1 a bar 200 wide becomes 20 wide,
  // and side borders of 32 shrink to 10 each.
  AddSlicedImage(list, texture, map, LinearShare(rect, fill, amount), sprite, color);
}

Rect FitAspect(const Rect& rect, Vec2 spriteSize) {
  if (spriteSize.x <= 0 || spriteSize.y <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
  // The tighter side decides the scale: a 128 by 128 sprite in a 200 by 100 box gets k = 0.78 and
  // is drawn 100 by 100, with 50 free on the left and right.
  const float k = std::min(rect.width / spriteSize.x, rect.height / spriteSize.y);
  const Vec2 size = spriteSize * k;
  const Vec2 c = rect.center();
  return {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
}

}  // namespace engine::ui
