/*
 * Drives a list of icons through paired tweens, a fade for alpha and an endless pulse for scale.
 * Show starts both for the icons of one type, and Hide ends the pulses and fades every icon out.
 */
#include "game/screens/IdleIndicatorCanvas.h"

#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/GraphicTweens.h"
#include "game/core/Role.h"

namespace game {

void IdleIndicatorCanvas::Awake() {
  Register();
  if (IsStray()) return;
  Role<IdleIndicators>::Take(*this);
  // Both handle lists run parallel to indicators, so index i means the same icon in all three;
  // Show and Hide rely on equal sizes.
  pulses_.resize(indicators.size());
  fades_.resize(indicators.size());
  for (const Indicator& indicator : indicators)
    if (engine::ui::Image* image = indicator.image.Get()) image->color = engine::Color(1, 1, 1, 0);
}

void IdleIndicatorCanvas::Show(IndicatorType type) {
  for (size_t i = 0; i < indicators.size(); ++i) {
    // Killed before the type check, so icons of other types stop pulsing too.
    pulses_[i].Kill();
    if (indicators[i].indicatorType != type) continue;
    engine::ui::Image* image = indicators[i].image.Get();
    if (!image) continue;
    fades_[i].Kill();
    fades_[i] = engine::ui::FadeGraphic(*image, 1, kFadeSeconds);
    // Hide leaves the scale wherever the pulse stopped, so it is reset here to make the swing run
    // from 1 to 1.2.
    image->transform().SetLocalScale(engine::Vec3(1));
    pulses_[i] = engine::tween::Scale(image->transform(), kPulseScale, kPulseSeconds)
                     .SetLoops(-1, engine::LoopType::Yoyo)
                     .SetEase(engine::Ease::InOutSine);
  }
}

void IdleIndicatorCanvas::Hide() {
  for (size_t i = 0; i < indicators.size(); ++i) {
    pulses_[i].Kill();
    engine::ui::Image* image = indicators[i].image.Get();
    if (!image) continue;
    fades_[i].Kill();
    fades_[i] = engine::ui::FadeGraphic(*image, 0, kFadeSeconds);
  }
}

bool IdleIndicatorCanvas::IsPulsing() const {
  for (const engine::TweenHandle& pulse : pulses_)
    if (pulse.IsActive()) return true;
  return false;
}

}  // namespace game
