#include "game/ship/ShipController.h"

namespace game {

engine::Vec3 ShipController::GetApproachPoint(int side) const {
  const engine::Transform* point = enemyShipApproachPoint.Get();
  if (!point) return engine::Vec3(0);
  engine::Vec3 position = point->position();
  if (side == kLeftSide) position.x -= 2.0f * point->localPosition().x;
  return position;
}

}  // namespace game
