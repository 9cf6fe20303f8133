/*
 * Answers where an enemy ship comes alongside and whether the active upgrade areas aboard have all
 * been bought.
 */
#include "game/ship/ShipController.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "game/upgrades/UpgradeAreaController.h"

namespace game {

engine::Vec3 ShipController::GetApproachPoint(int side) const {
  const engine::Transform* point = enemyShipApproachPoint.Get();
  if (!point) return engine::Vec3(0);
  engine::Vec3 position = point->position();
  // With an unrotated, unscaled parent at x 10, a point at local x 3 moves from 13 to 7.
  if (side == kLeftSide) position.x -= 2.0f * point->localPosition().x;
  return position;
}

bool ShipController::IsShipComplete() const {
  std::vector<UpgradeAreaController*> areas;
  gameObject().GetComponentsInChildren<UpgradeAreaController>(areas);
  for (const UpgradeAreaController* area : areas)
    if (area->GetLevel() == 0) return false;
  return true;
}

}  // namespace game
