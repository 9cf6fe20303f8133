#include "game/ui/GameCamController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/core/GameManager.h"
#include "game/ship/WorldTransformExtensions.h"

namespace game {

void GameCamController::Start() {
  // An unset target is filled here from the captain's controller; until then the camera holds still.
  if (GameManager* gm = GameManager::instance.Get())
    gm->LevelFailedEvent.Add(this, &GameCamController::OnLevelFailed);
  currentOffset = offset;
  targetOffset = offset;
}

void GameCamController::LateUpdate() {
  if (std::optional<int> side = BattleSide()) {
    if (*side == kLeftSide) {
      targetOffset = leftOffset;
    } else if (*side == kRightSide) {
      targetOffset = rightOffset;
    }
  } else {
    targetOffset = offset;
  }
  currentOffset += (targetOffset - currentOffset) * std::min(1.0f, kOffsetRate * engine::Time::deltaTime());

  const engine::Transform* captain = target.Get();
  if (!captain) return;
  engine::Vec3 local = WorldTransformExtensions::GetWorldLocalPosition(*captain);
  // The camera stays above the water line while the captain swims below it.
  local.y = std::max(local.y, 0.0f);
  WorldTransformExtensions::SetWorldLocalPosition(transform(), local + currentOffset);
}

void GameCamController::OnLevelFailed() {
  SetEnabled(false);
}

}  // namespace game
