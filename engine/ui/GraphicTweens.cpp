/*
 * Fades a graphic by giving AlphaTo callbacks that read and write its whole colour through a
 * pointer.
 */
#include "engine/ui/GraphicTweens.h"

#include "engine/tween/TweenShortcuts.h"

namespace engine::ui {

Tween& FadeGraphic(Graphic& graphic, float alpha, float duration) {
  Graphic* g = &graphic;
  return tween::AlphaTo(
      g, [g] { return g->color; }, [g](const Color& c) { g->color = c; }, alpha, duration);
}

}  // namespace engine::ui
