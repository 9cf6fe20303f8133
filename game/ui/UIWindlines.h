// UIWindlines: one wind-line streak of the voyage bar. It flashes in, runs across the bar while it
// fades, and goes; the bar makes a new one every little while as long as the voyage is boosted.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace game {

class UIWindlines : public engine::Component {
  ENGINE_COMPONENT(UIWindlines)

 public:
  static constexpr float kFadeInDuration = 0.05f;
  static constexpr float kFadeOutDelay = 0.1f;
  static constexpr float kFadeOutDuration = 0.9f;
  static constexpr float kRunDuration = 1.0f;
  // After its run the streak is switched off at once and destroyed this much later.
  static constexpr float kDestroyDelay = 0.25f;

  engine::Ref<engine::ui::Image> image;

  void Fields(engine::FieldVisitor& v) override { v("image", image); }

  // Runs one streak along the bar from local x `startX` to `endX`.
  void Move(float startX, float endX);
};

}  // namespace game
