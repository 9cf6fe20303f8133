// CannonManager: the registry through which the crew finds a free cannon on the battle's side, an
// empty one to reload, and the nearest ball source that holds balls.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "game/core/MonoSingleton.h"

namespace game {

class BaseBallSource;
class CannonShipPart;

class CannonManager : public MonoSingleton<CannonManager> {
  ENGINE_COMPONENT(CannonManager)

 public:
  void AddUnmannedCannon(CannonShipPart& /*c*/) {}
  void RemoveUnmannedCannon(CannonShipPart& /*c*/) {}
  void AddEmptyCannon(CannonShipPart& /*c*/) {}
  void RemoveEmptyCannon(CannonShipPart& /*c*/) {}
  CannonShipPart* RequestUnmannedCannon() { return nullptr; }
  CannonShipPart* RequestEmptyCannon() { return nullptr; }
  // None when no source holds balls.
  BaseBallSource* RequestBallSource(const engine::Vec3& /*position*/) { return nullptr; }
};

}  // namespace game
