/*
 * Paints the registry's recipes into a grid of equal cells in one RGBA image and answers lookups
 * by name or index. Builtin walks the recipes in registry order, so a sprite's index here equals
 * its index there, which is what lets Get take a SpriteId. The last painted sheet is shared behind
 * a mutex and replaced, not edited, when the registry's count changes.
 */
#include "engine/ui/draw/SpriteSheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace engine::ui {
namespace {

constexpr int kSheetWidth = 512;
constexpr int kCell = kMaxSpriteSide;
constexpr int kPerRow = kSheetWidth / kCell;

// Rows of cells enough for `count` sprites, in a power-of-two height.
int SheetHeight(int count) {
  // Rounds up to whole rows, at least one: with 4 cells per row, 9 sprites give (9 + 3) / 4 = 3
  // rows, and the doubling below then settles on 4.
  const int needed = std::max(1, (count + kPerRow - 1) / kPerRow) * kCell;
  int height = kCell;
  while (height < needed) height *= 2;
  return height;
}

}  // namespace

int SpriteSheet::Find(std::string_view name) const {
  for (size_t i = 0; i < sprites_.size(); ++i)
    if (sprites_[i].name == name) return static_cast<int>(i);
  int index = -1;
  // A name match above wins over a number. The whole string must parse as an index in range, so
  // "3x" gives -1.
  auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), index);
  if (err != std::errc() || end != name.data() + name.size() || !Get(index)) return -1;
  return index;
}

const Sprite* SpriteSheet::Get(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &sprites_[static_cast<size_t>(index)];
}

std::shared_ptr<const SpriteSheet> SpriteSheet::Builtin() {
  static std::mutex mutex;
  static std::shared_ptr<const SpriteSheet> painted;
  std::lock_guard<std::mutex> lock(mutex);
  const SpriteRegistry& registry = SpriteRegistry::Get();
  if (painted && painted->count() == registry.count()) return painted;

  auto out = std::make_shared<SpriteSheet>();
  const int height = SheetHeight(registry.count());
  out->image_.width = kSheetWidth;
  out->image_.height = height;
  out->image_.rgba.assign(static_cast<size_t>(kSheetWidth) * static_cast<size_t>(height) * 4, 0);
  for (int cell = 0; cell < registry.count(); ++cell) {
    const SpriteRecipe& e = *registry.Recipe(cell);
    // Row 0 of the sheet is the bottom of the picture, so v grows upwards like the screen's y.
    const int w = static_cast<int>(e.size.x), h = static_cast<int>(e.size.y);
    const int x0 = (cell % kPerRow) * kCell;
    // Short sprites are centred in the cell's height but start at its left edge.
    const int y0 = (cell / kPerRow) * kCell + (kCell - h) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Pixel centres measured from the sprite's middle: a width of 4 gives x from -1.5 to 1.5.
        Vec2 p{x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f};
        Color c = e.paint(p);
        uint8_t* px =
            &out->image_.rgba[(static_cast<size_t>(y0 + y) * kSheetWidth + static_cast<size_t>(x0 + x)) * 4];
        auto byte = [](float v) {
          return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        px[0] = byte(c.r);
        px[1] = byte(c.g);
        px[2] = byte(c.b);
        px[3] = byte(c.a);
      }
    Sprite s;
    s.name = e.name;
    s.size = e.size;
    s.border = e.border;
    // Half a texel in, so filtering at a sprite's edge never reaches its neighbour.
    const auto sheetW = static_cast<float>(kSheetWidth), sheetH = static_cast<float>(height);
    s.uvMin = {(x0 + 0.5f) / sheetW, (y0 + 0.5f) / sheetH};
    s.uvMax = {(x0 + w - 0.5f) / sheetW, (y0 + h - 0.5f) / sheetH};
    out->sprites_.push_back(std::move(s));
  }
  painted = out;
  return painted;
}

}  // namespace engine::ui
