/*
 * Runs one streak from a single Move call: tweens fade the image and slide the rectangle, and the
 * end of the slide switches the object off and hands it to StandardPoolable. Nothing here works
 * per frame.
 */
#include "game/ui/UIWindlines.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/GraphicTweens.h"
#include "engine/ui/RectTransform.h"
#include "game/util/StandardPoolable.h"

namespace game {

namespace tween = engine::tween;
using engine::ui::Image;
using engine::ui::RectTransform;

void UIWindlines::Move(float startX, float endX) {
  if (Image* img = image.Get()) {
    img->color.a = 0;
    engine::ui::FadeGraphic(*img, 1, kFadeInDuration).SetEase(engine::Ease::InSine);
    // The fade-in ends at 0.05 s and this one runs from 0.1 s to 1.0 s, so the streak is fully
    // faded just as its run ends.
    engine::ui::FadeGraphic(*img, 0, kFadeOutDuration).SetDelay(kFadeOutDelay).SetEase(engine::Ease::InSine);
  }
  RectTransform* rect = GetComponent<RectTransform>();
  if (!rect) return;
  rect->anchoredPosition.x = startX;
  tween::FloatTo(
      rect, [rect] { return rect->anchoredPosition.x; }, [rect](float x) { rect->anchoredPosition.x = x; },
      endX, kRunDuration)
      .SetEase(engine::Ease::Linear)
      .OnComplete([rect] {
        rect->gameObject().SetActive(false);
        StandardPoolable::Release(rect->gameObject(), kDestroyDelay);
      });
}

}  // namespace game
