// Tweens of a UI element's own colour: the fades that labels, icons and streaks run.
#pragma once

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

// Tweens the alpha of `graphic`'s colour to `alpha` over `duration` seconds; the tween ends with the
// element.
Tween& FadeGraphic(Graphic& graphic, float alpha, float duration);

}  // namespace engine::ui
