// Easing curves for tweens (the Penner set): progress in [0, 1] in, eased progress out.
// Every curve is exactly 0 at 0 and exactly 1 at 1; Back and Elastic overshoot in between.
#pragma once

#include "engine/core/Fields.h"

namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// How far the Back curves swing past their ends unless told otherwise (about 10 %).
inline constexpr float kDefaultOvershoot = 1.70158f;

// The eased value of `t` (clamped to [0, 1]). `overshoot` only matters to the Back curves.
float EaseAt(Ease ease, float t, float overshoot = kDefaultOvershoot);

}  // namespace engine

ENGINE_ENUM_NAMES(engine::Ease, "Linear", "InSine", "OutSine", "InOutSine", "InQuad", "OutQuad", "InOutQuad",
                  "InCubic", "OutCubic", "InOutCubic", "InQuart", "OutQuart", "InOutQuart", "InQuint",
                  "OutQuint", "InOutQuint", "InExpo", "OutExpo", "InOutExpo", "InCirc", "OutCirc",
                  "InOutCirc", "InBack", "OutBack", "InOutBack", "InElastic", "OutElastic", "InOutElastic",
                  "InBounce", "OutBounce", "InOutBounce");
