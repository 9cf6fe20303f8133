// The triangles of one image — plain, nine-sliced or partly filled — appended to the frame's 2D list,
// from the element's box to screen pixels.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

struct Sprite;

// Maps a point of an element's box space to screen pixels (origin bottom-left).
struct ScreenMap {
  Vec2 origin{0, 0}, axisX{1, 0}, axisY{0, 1};
  Vec2 operator()(Vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
  // For an element laid out as `layout` on a canvas drawn `scale` pixels per unit.
  static ScreenMap For(const RectLayout& layout, float scale);
};

// The part of an image that Filled shows, by method: Horizontal (origin 0 left, 1 right), Vertical (0 bottom,
// 1 top) or Radial360 (0 bottom, 1 right, 2 top, 3 left; a fan round the centre, clockwise or not).
struct FillSettings {
  FillMethod method = FillMethod::Horizontal;
  int origin = 0;
  float amount = 1;
  bool clockwise = true;
};

// The sprite's whole picture over `rect`.
void AddImageQuad(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect, Vec2 uvMin,
                  Vec2 uvMax, uint32_t color);
// Corners kept at the sprite's border size (canvas units), edges and middle stretched; borders shrink
// together when the box is smaller than they are.
void AddSlicedImage(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect,
                    const Sprite& sprite, uint32_t color);
// Nothing at amount 0, the whole quad at 1.
void AddFilledImage(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect,
                    Vec2 uvMin, Vec2 uvMax, const FillSettings& fill, uint32_t color);
// A horizontal or vertical fill of a sprite with borders: the filled part of the box drawn sliced,
// so a progress bar keeps its rounded ends at every amount (a fill of the plain picture would stretch
// an end cap across the bar). A radial fill is drawn as AddFilledImage draws it.
void AddFilledSlicedImage(DrawList2D& list, TextureHandle texture, const ScreenMap& map, const Rect& rect,
                          const Sprite& sprite, const FillSettings& fill, uint32_t color);
// The largest box of the sprite's shape inside `rect`, centred.
Rect FitAspect(const Rect& rect, Vec2 spriteSize);

}  // namespace engine::ui
