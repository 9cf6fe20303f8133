/*
 * Starts the group at its target without a fade, then eases alpha toward targetAlpha in LateUpdate
 * and derives touch blocking from the result.
 */
#include "game/ui/CanvasVisibilityController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/util/BramoUtilities.h"

namespace game {

void CanvasVisibilityController::Awake() {
  canvas = GetComponentInChildren<engine::ui::CanvasGroup>(true);
  targetAlpha = startHidden ? 0.0f : 1.0f;
  if (engine::ui::CanvasGroup* group = canvas.Get()) {
    group->alpha = targetAlpha;
    group->blocksRaycasts = !startHidden;
  }
}

void CanvasVisibilityController::LateUpdate() {
  engine::ui::CanvasGroup* group = canvas.Get();
  if (!group) return;
  const float dt = useUnscaledTime ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  float alpha = BramoUtilities::Decay(group->alpha, targetAlpha, kFadeRate, dt);
  // Smoothing alone only creeps toward the target. Fading in, 0.985 stays as it is and takes no
  // touches, while 0.992 snaps to 1 and does.
  if (std::abs(alpha - targetAlpha) < kSnapDistance) alpha = targetAlpha;
  group->alpha = alpha;
  group->blocksRaycasts = alpha > kTouchableAlpha;
}

}  // namespace game
