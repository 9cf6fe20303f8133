// SpriteSheet: the UI's pictures — every sprite in the SpriteRegistry, the plain shapes buttons, bars
// and the joystick are made of and a game's icons — painted into one RGBA atlas, so no picture files
// are needed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/draw/Font.h"
#include "engine/ui/draw/SpriteRegistry.h"

namespace engine::ui {

struct Sprite {
  std::string name;
  Vec2 uvMin{0, 0}, uvMax{1, 1};  // at the bottom-left and the top-right corner
  Vec2 size{0, 0};                // pixels; one pixel is one canvas unit when drawn at its own size
  Vec4 border{0, 0, 0, 0};        // left, bottom, right, top pixels kept unstretched by a sliced image
};

class SpriteSheet {
 public:
  // The registry's sprites, painted once and shared; painted again only when sprites were
  // registered since (a sheet already handed out stays as it is).
  static std::shared_ptr<const SpriteSheet> Builtin();

  // The index of the sprite called `name`, or of a plain number (rich text's <sprite=N>); -1 when
  // there is none.
  int Find(std::string_view name) const;
  // Null when out of range.
  const Sprite* Get(int index) const;
  // The white square for an id this sheet does not hold.
  const Sprite& Get(SpriteId id) const {
    const Sprite* s = Get(static_cast<int>(id.index));
    return s ? *s : white();
  }
  int count() const { return static_cast<int>(sprites_.size()); }
  const Sprite& white() const { return sprites_[SpriteId::White.index]; }
  const UiImage& image() const { return image_; }

 private:
  std::vector<Sprite> sprites_;
  UiImage image_;
};

}  // namespace engine::ui
