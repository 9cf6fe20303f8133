#include "game/render/GameSprites.h"

#include <cmath>

#include "engine/ui/draw/SpritePaint.h"

namespace game {

namespace {

using engine::Color;
using engine::Lerp;
using engine::Vec2;
using namespace engine::ui::paint;

// A gold coin with a star struck in its face.
Color Doubloon(Vec2 p) {
  Color c = Color::Clear();
  Over(c, Hex(0x7A4E0E), Coverage(Circle(p, 61)));
  Over(c, Hex(0xE3A82B), Coverage(Circle(p, 57)));
  Over(c, Lerp(Hex(0xE6A92C), Hex(0xFFD95A), 0.5f + p.y / 100), Coverage(Circle(p, 46)));
  Over(c, Hex(0xB27A18), Coverage(std::fabs(Circle(p, 46)) - 1.5f));
  Over(c, Hex(0x8A5A10), Coverage(Star(p - Vec2(2, -2), 27, 11)));
  Over(c, Hex(0xD89A22), Coverage(Star(p, 27, 11)));
  Over(c, Hex(0xFFFFFF, 0.55f), Coverage(Circle(p - Vec2(-24, 26), 8)));
  return c;
}

// A wooden crate of trade goods, braced across.
Color Goods(Vec2 p) {
  Color c = Color::Clear();
  Over(c, Hex(0x4A2C12), Coverage(RoundBox(p, {57, 57}, 9)));
  Over(c, Hex(0xA8672E), Coverage(RoundBox(p, {52, 52}, 6)));
  Over(c, Hex(0x6B4019), Coverage(RoundBox(p, {40, 40}, 1)));
  Over(c, Hex(0xC98A4B), Coverage(RoundBox(p, {38, 38}, 0)));
  for (float y : {-13.0f, 13.0f})
    Over(c, Hex(0x9C6533), Coverage(std::fabs(p.y - y) - 1.2f) * (std::fabs(p.x) < 38));
  Over(c, Hex(0x6B4019), Coverage(Segment(p, {-36, -36}, {36, 36}, 9)));
  Over(c, Hex(0xB57234), Coverage(Segment(p, {-36, -36}, {36, 36}, 7)));
  for (float x : {-46.0f, 46.0f})
    for (float y : {-46.0f, 46.0f}) Over(c, Hex(0x3A220E), Coverage(Circle(p - Vec2(x, y), 3)));
  return c;
}

// A white mask the UI tints.
Color Skull(Vec2 p) {
  float d = std::min(Circle(p - Vec2(0, 12), 46), RoundBox(p - Vec2(0, -36), {27, 20}, 9));
  d = std::max(d, -Circle(p - Vec2(-18, 8), 13));
  d = std::max(d, -Circle(p - Vec2(18, 8), 13));
  d = std::max(d, -Polygon(p, {{0, -6}, {-7, -20}, {7, -20}}));
  for (float x : {-10.0f, 0.0f, 10.0f}) d = std::max(d, -Segment(p, {x, -58}, {x, -40}, 2));
  return Mask(d);
}

GameSprites Register() {
  engine::ui::SpriteRegistry& r = engine::ui::SpriteRegistry::Get();
  GameSprites g;
  g.doubloon = r.Register("doubloon", {128, 128}, Doubloon);
  g.goods = r.Register("goods", {128, 128}, Goods);
  g.skull = r.Register("skull", {128, 128}, Skull);
  return g;
}

}  // namespace

const GameSprites& RegisterSprites() {
  static const GameSprites sprites = Register();
  return sprites;
}

}  // namespace game
