/*
 * Keeps a target alpha apart from the shown one: the trigger callbacks and the entry switch set
 * the target, and the late update moves the canvas group toward it. The player reference doubles
 * as the inside flag, so a second collider of the captain raises no second entry.
 */
#include "game/player/PlayerAreaController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/player/PlayerController.h"
#include "game/util/BramoUtilities.h"

namespace game {

void PlayerAreaController::Awake() {
  if (!canvas) canvas = gameObject().GetComponentInChildren<engine::ui::CanvasGroup>(true);
  targetAlpha = 0;
  if (engine::ui::CanvasGroup* group = canvas.Get()) {
    group->alpha = 0;
    group->blocksRaycasts = false;
  }
}

void PlayerAreaController::LateUpdate() {
  engine::ui::CanvasGroup* group = canvas.Get();
  if (!group) return;
  float alpha = BramoUtilities::Decay(group->alpha, targetAlpha, kFadeRate, engine::Time::deltaTime());
  // Decay alone closes in on the target without quite arriving; the snap ends the fade, so 0.995
  // becomes 1 and 0.005 becomes 0.
  if (std::abs(alpha - targetAlpha) < kSnapDistance) alpha = targetAlpha;
  group->alpha = alpha;
  group->blocksRaycasts = alpha > kPressableAlpha;
}

void PlayerAreaController::OnTriggerEnter(engine::Collider& other) {
  if (!allowEntryTrigger || player || !PlayerController::IsPlayer(other)) return;
  targetAlpha = 1;
  player = PlayerController::instance.Get();
  PlayerEnteredEvent.Raise();
}

void PlayerAreaController::OnTriggerExit(engine::Collider& other) {
  if (!player || !PlayerController::IsPlayer(other)) return;
  player = nullptr;
  targetAlpha = 0;
  PlayerExitedEvent.Raise();
}

void PlayerAreaController::ToggleTriggerEntry(bool state) {
  allowEntryTrigger = state;
  if (state) return;
  player = nullptr;
  targetAlpha = 0;
}

}  // namespace game
