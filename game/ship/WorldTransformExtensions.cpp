/*
 * Routes any transform through the WorldTransform singleton, reading its world position into the
 * anchor's frame and writing results back as world positions; without the singleton both helpers
 * return their input, so the two frames coincide.
 */
#include "game/ship/WorldTransformExtensions.h"

#include "engine/core/Transform.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"

namespace game {

namespace {
engine::Vec3 ToLocal(const engine::Vec3& worldPos) {
  const WorldTransform* wt = WorldTransform::instance.Get();
  return wt ? wt->ToLocalPoint(worldPos) : worldPos;
}
engine::Vec3 FromLocal(const engine::Vec3& localPos) {
  const WorldTransform* wt = WorldTransform::instance.Get();
  return wt ? wt->FromLocalPoint(localPos) : localPos;
}
}  // namespace

void WorldTransformExtensions::SetWorldLocalPosition(engine::Transform& tr, const engine::Vec3& localPos) {
  tr.SetPosition(FromLocal(localPos));
}

engine::Vec3 WorldTransformExtensions::GetWorldLocalPosition(const engine::Transform& tr) {
  return ToLocal(tr.position());
}

void WorldTransformExtensions::PlaceTransformInFrontOfShip(engine::Transform& tr) {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  if (!ship) return;
  engine::Vec3 shipLocal = GetWorldLocalPosition(ship->transform());
  engine::Vec3 local = GetWorldLocalPosition(tr);
  // With an unrotated, unscaled anchor at world z -400 and the ship at the world origin, the
  // ship's local z is 400, so `tr` lands at 470, which is world z 70.
  local.z = shipLocal.z + kAheadOfShip;
  SetWorldLocalPosition(tr, local);
}

}  // namespace game
