// SpriteSheet: the UI's pictures — coin, goods crate and the shapes buttons, bars and the joystick are
// made of — painted into one RGBA atlas when the game starts, so no picture files are needed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/draw/Font.h"

namespace engine::ui {

struct Sprite {
  std::string name;
  Vec2 uvMin{0, 0}, uvMax{1, 1};  // at the bottom-left and the top-right corner
  Vec2 size{0, 0};                // pixels; one pixel is one canvas unit when drawn at its own size
  Vec4 border{0, 0, 0, 0};        // left, bottom, right, top pixels kept unstretched by a sliced image
};

class SpriteSheet {
 public:
  // The indices rich text names in <sprite=N>.
  enum Index {
    kDoubloon,
    kGoods,
    kWhite,
    kRounded,
    kPill,
    kCircle,
    kRing,
    kArrow,
    kHeart,
    kSkull,
    kStar,
    kGlow
  };

  // Painted once per process and shared.
  static std::shared_ptr<const SpriteSheet> Builtin();

  // The index of the sprite called `name`, or of a plain number; -1 when there is none.
  int Find(std::string_view name) const;
  // Null when out of range.
  const Sprite* Get(int index) const;
  int count() const { return static_cast<int>(sprites_.size()); }
  const Sprite& white() const { return sprites_[kWhite]; }
  const UiImage& image() const { return image_; }

 private:
  std::vector<Sprite> sprites_;
  UiImage image_;
};

}  // namespace engine::ui
