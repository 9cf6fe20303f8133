/*
 * Stores sprite recipes in a list where position is identity: an id is the index its recipe was
 * added at, and names_ runs parallel to recipes_. The constructor adds the engine's shapes first,
 * and Register appends after them. Entries are not removed or reordered, so an id keeps its
 * meaning. Lookups by name scan the list from the front.
 */
#include "engine/ui/draw/SpriteRegistry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/ui/draw/SpritePaint.h"

namespace engine::ui {

namespace {

using namespace paint;

Color Glow(Vec2 p) {
  // Squaring softens the outer part of the fade: 31 pixels from the centre t is 0.5 and the alpha
  // 0.25.
  float t = 1 - std::clamp(glm::length(p) / 62, 0.0f, 1.0f);
  return {1, 1, 1, t * t};
}

}  // namespace

SpriteRegistry& SpriteRegistry::Get() {
  static SpriteRegistry registry;
  return registry;
}

SpriteRegistry::SpriteRegistry() {
  const Vec2 square{128, 128};
  const Vec4 corners{32, 32, 32, 32};
  // In the order of SpriteId's constants.
  struct Plain {
    const char* name;
    Vec2 size;
    SpritePainter paint;
    Vec4 border;
    SpriteId id;
  };
  // Circle, ring and rounded box reach 62 of the 64 pixels from centre to side, which leaves room
  // for the smoothed edge. The ring is the band within 8 pixels of radius 54, so 46 to 62. The
  // heart is worked out in units of 100 pixels and its distance scaled back, since Mask expects
  // pixels.
  const Plain plain[] = {
      {"white", square, [](Vec2) { return Color::White(); }, {}, SpriteId::White},
      {"rounded", square,
       [](Vec2 p) {
         return Mask(RoundBox(p, {62, 62}, 28));
       },
       corners, SpriteId::Rounded},
      {"pill",
       {128, 64},
       [](Vec2 p) {
         return Mask(RoundBox(p, {62, 30}, 30));
       },
       corners,
       SpriteId::Pill},
      {"circle", square, [](Vec2 p) { return Mask(Circle(p, 62)); }, {}, SpriteId::Circle},
      {"ring", square, [](Vec2 p) { return Mask(std::fabs(Circle(p, 54)) - 8); }, {}, SpriteId::Ring},
      {"arrow",
       square,
       [](Vec2 p) {
         return Mask(Polygon(p, {{0, 60}, {-46, 12}, {-18, 12}, {-18, -58}, {18, -58}, {18, 12}, {46, 12}}));
       },
       {},
       SpriteId::Arrow},
      {"heart",
       square,
       [](Vec2 p) { return Mask(Heart(p / 100.0f + Vec2(0, 0.5f)) * 100); },
       {},
       SpriteId::Heart},
      {"star", square, [](Vec2 p) { return Mask(Star(p - Vec2(0, -4), 62, 26)); }, {}, SpriteId::Star},
      {"glow", square, Glow, {}, SpriteId::Glow},
  };
  for (const Plain& s : plain) {
    recipes_.push_back({s.name, s.size, s.border, s.paint});
    names_.push_back(recipes_.back().name.c_str());
    ENGINE_ASSERT(recipes_.size() - 1 == s.id.index,
                  "the engine's sprites are registered in SpriteId's order");
  }
}

SpriteId SpriteRegistry::Register(std::string_view name, Vec2 size, SpritePainter paint, Vec4 border) {
  if (SpriteId taken; Find(name, &taken)) {
    const SpriteRecipe& r = recipes_[taken.index];
    // Painters are compared by address, so the same drawing code in another function counts as a
    // different picture.
    if (r.size != size || r.paint != paint || r.border != border)
      LogError("Sprite '" + std::string(name) +
               "' is registered twice with different pictures; keeping the first");
    return taken;
  }
  const auto side = static_cast<float>(kMaxSpriteSide);
  // The size test is a negated range so that a NaN side is refused too. The limit on the count
  // keeps the new index within uint16_t.
  if (name.empty() || !paint || !(size.x >= 1 && size.y >= 1 && size.x <= side && size.y <= side) ||
      recipes_.size() >= UINT16_MAX) {
    LogError("Sprite '" + std::string(name) +
             "' is refused: a sprite needs a name, a painter and sides of 1 to " +
             std::to_string(kMaxSpriteSide) + " pixels");
    return SpriteId::White;
  }
  recipes_.push_back({std::string(name), size, border, paint});
  // Points into the stored copy, since the caller's view may not outlive the call. Growing names_
  // can move its array, so a span from Names() must be fetched again after registering.
  names_.push_back(recipes_.back().name.c_str());
  return SpriteId{static_cast<uint16_t>(recipes_.size() - 1)};
}

bool SpriteRegistry::Find(std::string_view name, SpriteId* out) const {
  for (size_t i = 0; i < recipes_.size(); ++i)
    if (recipes_[i].name == name) {
      *out = SpriteId{static_cast<uint16_t>(i)};
      return true;
    }
  return false;
}

const SpriteRecipe* SpriteRegistry::Recipe(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  // The pointer stays good while sprites are added, because appending to a deque leaves its
  // elements in place.
  return &recipes_[static_cast<size_t>(index)];
}

SpriteId SpriteId::Named(std::string_view name) {
  // Find leaves id untouched on a miss, so the default index 0, White, is what comes back.
  SpriteId id;
  if (!SpriteRegistry::Get().Find(name, &id))
    LogWarning("UI sprite '" + std::string(name) + "' is not registered; a white square is drawn");
  return id;
}

std::span<const char* const> SpriteId::Names() {
  return SpriteRegistry::Get().Names();
}

}  // namespace engine::ui
