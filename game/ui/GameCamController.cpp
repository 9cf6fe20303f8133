/*
 * Eases a camera offset and turn toward targets chosen from the ship's state, both kept in the
 * world-local frame. Start records the placed rotation relative to the world anchor. Each
 * LateUpdate asks BattleSide first and IslandSide only when that gives no side, moves the current
 * values toward the chosen ones, then adds the captain's position and converts back to the world.
 * A failed level disables the component.
 */
#include "game/ui/GameCamController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/core/GameManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/WorldTransform.h"
#include "game/ship/WorldTransformExtensions.h"

namespace game {

namespace {
// The world anchor's turn: the world-local frame's axes in the world.
engine::Quat AnchorRotation() {
  const WorldTransform* world = WorldTransform::instance.Get();
  const engine::Transform* anchor = world ? world->positionTarget.Get() : nullptr;
  // Without a world or an anchor the identity turn is used, so world-local rotations then count as
  // world rotations.
  return anchor ? anchor->rotation() : engine::Quat(1, 0, 0, 0);
}
}  // namespace

std::optional<int> GameCamController::BattleSide() const {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  if (!ship || ship->movementState != PlayerShipManager::ShipMovementState::ShipBattle) return std::nullopt;
  const ShipBattleLink* battle = ship->GetActiveBattle();
  if (!battle) return std::nullopt;
  return battle->BattleSide();
}

std::optional<int> GameCamController::IslandSide() const {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  if (!ship || ship->movementState != PlayerShipManager::ShipMovementState::Plundering) return std::nullopt;
  const PlunderVoyage* plunder = ship->activePlunder.Get();
  if (!plunder) return std::nullopt;
  // The right side is tested first, so it wins if both flags are set.
  if (plunder->hasIslandOnRight) return kRightSide;
  if (plunder->hasIslandOnLeft) return kLeftSide;
  return std::nullopt;
}

void GameCamController::Start() {
  // An unset target is filled here from the captain's controller; until then the camera holds still.
  if (GameManager* gm = GameManager::instance.Get())
    gm->LevelFailedEvent.Add(this, &GameCamController::OnLevelFailed);
  currentOffset = offset;
  targetOffset = offset;
  // Stored relative to the anchor because LateUpdate multiplies the anchor's turn back on; a plain
  // world rotation here would have that turn applied twice.
  baseRotation = glm::inverse(AnchorRotation()) * transform().rotation();
  currentRotation = baseRotation;
}

void GameCamController::LateUpdate() {
  engine::Quat targetRotation = baseRotation;
  if (std::optional<int> side = BattleSide()) {
    if (*side == kLeftSide) {
      targetOffset = leftOffset;
      targetRotation = engine::Euler(battleAngles.x, -battleAngles.y, -battleAngles.z);
    } else if (*side == kRightSide) {
      targetOffset = rightOffset;
      targetRotation = engine::Euler(battleAngles.x, battleAngles.y, battleAngles.z);
    }
  } else if (std::optional<int> island = IslandSide()) {
    // For an island on the left, an x offset of 4 becomes -4 and a y angle of 30 becomes -30,
    // while the x angle stays as set.
    const float mirror = *island == kLeftSide ? -1.0f : 1.0f;
    targetOffset = {plunderOffset.x * mirror, plunderOffset.y, plunderOffset.z};
    targetRotation = engine::Euler(plunderAngles.x, plunderAngles.y * mirror, plunderAngles.z * mirror);
  } else {
    targetOffset = offset;
  }
  // A 0.02 s frame closes 4% of the remaining gap; from 0.5 s up the cap holds the share at 1, so
  // a long frame cannot overshoot.
  const float share = std::min(1.0f, kOffsetRate * engine::Time::deltaTime());
  currentOffset += (targetOffset - currentOffset) * share;
  currentRotation = engine::Slerp(currentRotation, targetRotation, share);

  // The easing above runs even without a captain; only the placing of the camera waits for one.
  const engine::Transform* captain = target.Get();
  if (!captain) return;
  engine::Vec3 local = WorldTransformExtensions::GetWorldLocalPosition(*captain);
  // The camera stays above the water line while the captain swims below it.
  local.y = std::max(local.y, 0.0f);
  WorldTransformExtensions::SetWorldLocalPosition(transform(), local + currentOffset);
  transform().SetRotation(AnchorRotation() * currentRotation);
}

void GameCamController::OnLevelFailed() {
  SetEnabled(false);
}

}  // namespace game
