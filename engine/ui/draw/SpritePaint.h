// SpritePaint: what a sprite's painter draws with. Shapes are signed distances in pixels from the
// sprite's centre (negative inside, y up), turned into coverage smoothed over one pixel, and
// layered with straight-alpha "over".
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/Math.h"

namespace engine::ui::paint {

// 0xRRGGBB with an alpha.
Color Hex(uint32_t rgb, float a = 1);
// How much of a pixel a shape covers at signed distance `d`.
float Coverage(float d);
// White at the coverage of `distance`: a mask the UI tints with its colour.
Color Mask(float distance);

float Circle(Vec2 p, float r);
// A box of half size `half` with corners rounded by `r`.
float RoundBox(Vec2 p, Vec2 half, float r);
// A stroke of radius `r` from `a` to `b`.
float Segment(Vec2 p, Vec2 a, Vec2 b, float r);
// Any simple polygon, convex or not.
float Polygon(Vec2 p, std::initializer_list<Vec2> points);
// A five-pointed star, a point straight up.
float Star(Vec2 p, float outer, float inner);
// A heart 1 unit tall with its tip at the origin.
float Heart(Vec2 p);

// Straight-alpha "over": `src` at `coverage` laid on `dst`.
void Over(Color& dst, Color src, float coverage);

}  // namespace engine::ui::paint
