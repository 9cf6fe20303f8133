// IdleIndicatorCanvas: the icons that show, pulsing, what the captain is busy with while he fishes,
// cooks or steers, and fade out when he stops.
#pragma once

#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/core/MonoSingleton.h"
#include "game/player/IdleIndicators.h"

namespace game {

class IdleIndicatorCanvas : public MonoSingleton<IdleIndicatorCanvas>, public IdleIndicators {
  ENGINE_COMPONENT(IdleIndicatorCanvas)

 public:
  using IndicatorType = IdleIndicators::Kind;
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kPulseScale = 1.2f;
  static constexpr float kPulseSeconds = 1;

  struct Indicator {
    IndicatorType indicatorType = IndicatorType::Fishing;
    engine::Ref<engine::ui::Image> image;
    void Fields(engine::FieldVisitor& v) {
      v("indicatorType", indicatorType);
      v("image", image);
    }
  };

  std::vector<Indicator> indicators;

  void Fields(engine::FieldVisitor& v) override { v("indicators", indicators); }
  void Awake() override;

  void Show(IndicatorType type) override;
  void Hide() override;
  // Whether an indicator's pulse is running.
  bool IsPulsing() const;

 private:
  // One pulse and one fade per indicator, each ended before the next starts on the same image.
  std::vector<engine::TweenHandle> pulses_;
  std::vector<engine::TweenHandle> fades_;
};

}  // namespace game
