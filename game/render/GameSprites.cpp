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

// A screen with a play mark: a button that plays an advertisement. A white mask the UI tints.
Color AdPlay(Vec2 p) {
  float d = RoundBox(p, {56, 42}, 12);
  d = std::max(d, -Polygon(p, {{-14, -22}, {-14, 22}, {24, 0}}));
  return Mask(d);
}

// A fish seen from the side, its eye cut out. A white mask.
Color Fish(Vec2 p) {
  float body = RoundBox(p - Vec2(-6, 0), {36, 20}, 20);
  const float tail = Polygon(p, {{26, 0}, {56, 26}, {56, -26}});
  float d = std::min(body, tail);
  d = std::max(d, -Circle(p - Vec2(-24, 5), 5));
  return Mask(d);
}

// A cooking pot with two handles and a lid knob. A white mask.
Color Pot(Vec2 p) {
  float d = RoundBox(p - Vec2(0, -12), {42, 30}, 10);
  d = std::min(d, RoundBox(p - Vec2(0, 24), {48, 5}, 4));
  d = std::min(d, Circle(p - Vec2(0, 36), 8));
  for (float x : {-50.0f, 50.0f}) d = std::min(d, RoundBox(p - Vec2(x, 0), {8, 5}, 4));
  return Mask(d);
}

// A ship's wheel: a rim, a hub and eight spokes with their handles. A white mask.
Color Helm(Vec2 p) {
  float d = std::fabs(Circle(p, 38)) - 6;
  d = std::min(d, Circle(p, 12));
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785398f;
    const Vec2 dir{std::cos(a), std::sin(a)};
    d = std::min(d, Segment(p, {0, 0}, dir * 58.0f, 4.5f));
  }
  return Mask(d);
}

GameSprites Register() {
  engine::ui::SpriteRegistry& r = engine::ui::SpriteRegistry::Get();
  GameSprites g;
  g.doubloon = r.Register("doubloon", {128, 128}, Doubloon);
  g.goods = r.Register("goods", {128, 128}, Goods);
  g.skull = r.Register("skull", {128, 128}, Skull);
  g.adPlay = r.Register("adplay", {128, 128}, AdPlay);
  g.fish = r.Register("fish", {128, 128}, Fish);
  g.pot = r.Register("pot", {128, 128}, Pot);
  g.helm = r.Register("helm", {128, 128}, Helm);
  return g;
}

}  // namespace

const GameSprites& RegisterSprites() {
  static const GameSprites sprites = Register();
  return sprites;
}

}  // namespace game
