// CanvasVisibilityController: fades a floating panel or a health bar in and out. Show and Hide only
// set where the fade goes; the group's alpha follows after every frame's updates and takes touches
// only once it is fully in.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"

namespace game {

class CanvasVisibilityController : public engine::Component {
  ENGINE_COMPONENT(CanvasVisibilityController)

 public:
  // Rate per second of the smoothing toward the target.
  static constexpr float kFadeRate = 15;
  // Closer than this, the alpha lands on the target.
  static constexpr float kSnapDistance = 0.01f;
  // The group takes touches only above this alpha.
  static constexpr float kTouchableAlpha = 0.99f;

  bool startHidden = false;
  // Fades with real time, so a panel over a paused game still fades.
  bool useUnscaledTime = false;
  // The first canvas group on the object or below it, inactive ones included, taken when created.
  engine::Ref<engine::ui::CanvasGroup> canvas;
  float targetAlpha = 1;

  void Fields(engine::FieldVisitor& v) override {
    v("startHidden", startHidden);
    v("useUnscaledTime", useUnscaledTime);
  }

  void Awake() override;
  void LateUpdate() override;

  void Show() { targetAlpha = 1; }
  void Hide() { targetAlpha = 0; }
  bool IsShown() const { return targetAlpha > 0; }
};

}  // namespace game
