// WorldTransformExtensions: the world-local conversions of WorldTransform as
// operations on any transform, and placing sea content a fixed distance ahead of the ship.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace game {

class WorldTransformExtensions {
 public:
  // How far ahead of the ship new sea content appears, along world-local +z.
  static constexpr float kAheadOfShip = 70.0f;

  static void SetWorldLocalPosition(engine::Transform& tr, const engine::Vec3& localPos);
  static engine::Vec3 GetWorldLocalPosition(const engine::Transform& tr);
  // Keeps `tr`'s world-local x and y and puts its world-local z kAheadOfShip past the ship's.
  // Does nothing while the scene has no ship.
  static void PlaceTransformInFrontOfShip(engine::Transform& tr);
};

}  // namespace game
