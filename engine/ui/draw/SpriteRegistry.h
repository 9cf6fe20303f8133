// SpriteRegistry: the pictures the UI may draw, each a name, a size and a painter that draws it
// into the sprite sheet. The engine registers its plain shapes (white .. glow); a game registers
// its own icons at start-up, before any content loads. One registry serves the process, so a
// sprite's index means the same to every engine.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

// Which sprite an image draws: an index into the SpriteRegistry. Content names sprites by their
// registered names and the loader turns the name into this index once, so drawing looks up a
// number only. The engine's own sprites have fixed indices; a game's get theirs when registered.
struct SpriteId {
  uint16_t index = 0;

  static const SpriteId White;    // a plain square; what an image without a sprite draws
  static const SpriteId Rounded;  // a rounded box, sliced at its corners
  static const SpriteId Pill;     // twice as wide as tall, sliced at its round caps
  static const SpriteId Circle, Ring, Arrow, Heart, Star;
  static const SpriteId Glow;  // a soft round fade

  // The sprite registered as `name`; White, with one warning naming it, when there is none.
  static SpriteId Named(std::string_view name);
  // Every registered sprite's name by index: what content may give a sprite field.
  static std::span<const char* const> Names();
  friend bool operator==(SpriteId, SpriteId) = default;
};
inline constexpr SpriteId SpriteId::White{0};
inline constexpr SpriteId SpriteId::Rounded{1};
inline constexpr SpriteId SpriteId::Pill{2};
inline constexpr SpriteId SpriteId::Circle{3};
inline constexpr SpriteId SpriteId::Ring{4};
inline constexpr SpriteId SpriteId::Arrow{5};
inline constexpr SpriteId SpriteId::Heart{6};
inline constexpr SpriteId SpriteId::Star{7};
inline constexpr SpriteId SpriteId::Glow{8};

// Paints one pixel of a sprite: `p` is the pixel's centre in pixels from the sprite's centre, y up
// (engine/ui/draw/SpritePaint.h has the shapes to draw with). Straight alpha.
using SpritePainter = Color (*)(Vec2 p);

struct SpriteRecipe {
  std::string name;
  Vec2 size{0, 0};          // pixels, each side at most kMaxSpriteSide
  Vec4 border{0, 0, 0, 0};  // left, bottom, right, top pixels kept unstretched by a sliced image
  SpritePainter paint = nullptr;
};

inline constexpr int kMaxSpriteSide = 128;

class SpriteRegistry {
 public:
  // The process's registry, holding the engine's sprites from the start.
  static SpriteRegistry& Get();

  // Adds a sprite and returns its id. The same name with the same recipe again returns the id it
  // has; a taken name with another recipe, an empty name, no painter or a side outside
  // 1..kMaxSpriteSide is refused with one error line (White, or the first sprite, is returned).
  SpriteId Register(std::string_view name, Vec2 size, SpritePainter paint, Vec4 border = {0, 0, 0, 0});

  // False when no sprite has that name.
  bool Find(std::string_view name, SpriteId* out) const;
  int count() const { return static_cast<int>(recipes_.size()); }
  // Null for an index nothing was registered at.
  const SpriteRecipe* Recipe(int index) const;
  std::span<const char* const> Names() const { return names_; }

 private:
  SpriteRegistry();
  // A deque keeps every name's characters in place as sprites are added, for names_.
  std::deque<SpriteRecipe> recipes_;
  std::vector<const char*> names_;
};

}  // namespace engine::ui
