/*
 * Moves an enemy ship through a battle, from her approach to her sinking. Awake gathers the
 * cannons and the captain's figure that the later calls use. PositionShip starts a routine that
 * slides the ship to the player's ship and then calls StartShooting, which sets off the cannons on
 * the battle's side and turns the captain. StopShooting ends both the approach and the fire.
 * ShowHit and Sink change only what is seen and keep no hit points.
 */
#include "game/combat/EnemyShipController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/combat/EnemyCannonController.h"
#include "game/combat/EnemyCaptainController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/Logger.h"
#include "game/ship/WaterPlaneController.h"
#include "game/ship/WorldTransform.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/ui/CameraManager.h"

namespace game {

using engine::Vec3;
using Side = ShipBattleVoyage::Side;

namespace {
constexpr int kRight = static_cast<int>(Side::Right);
}  // namespace

void EnemyShipController::Fields(engine::FieldVisitor& v) {
  v("shipType", shipType);
  v("captain", captain);
  v("cradle", cradle);
  v("approachPoint", approachPoint);
  v("lowerLimit", lowerLimit);
  v("sails", sails);
  v("hitFlash", hitFlash);
}

void EnemyShipController::Awake() {
  std::vector<EnemyCannonController*> found;
  gameObject().GetComponentsInChildren(found, true);
  cannons_.assign(found.begin(), found.end());
  if (engine::Transform* c = captain.Get())
    captainFigure_ = c->gameObject().GetComponentInChildren<EnemyCaptainController>(true);
}

void EnemyShipController::Start() {
  if (engine::Transform* c = cradle.Get())
    if (const WaterPlaneController* water = WaterPlaneController::instance.Get())
      c->SetPosition(c->position() + Vec3(0, water->GetWaterLimit(), 0));
}

void EnemyShipController::PositionShip(ShipBattleVoyage& voyage) {
  const int side = static_cast<int>(voyage.side);
  if (side == kRight) {
    Logger::Log("Battle is on right side, bringing ship closer...", Logger::LogLevel::Warning, this);
    // The shift must come before the routine starts, since the routine reads the point's place as
    // it begins.
    if (engine::Transform* a = approachPoint.Get())
      a->SetLocalPosition(a->localPosition() + kRightSideCloser * Vec3(-1, 0, 0));
  }
  // The handle lets a second call replace a running approach and lets StopShooting cancel it.
  RestartRoutine(approach_, ApproachRoutine(side));
}

engine::Routine EnemyShipController::ApproachRoutine(int side) {
  if (engine::GameObject* s = sails.Get()) s->SetActive(side != kRight);
  const WorldTransform* world = WorldTransform::instance.Get();
  const engine::Transform* point = approachPoint.Get();
  // Ending here also skips StartShooting, so a ship without an approach point stays silent.
  if (!world || !point) co_return;
  Vec3 start = point->position();
  // The approach point is authored on the starboard side; a Right battle comes in to port.
  if (side == kRight) start.x -= 2 * point->localPosition().x;
  start = world->ToLocalPoint(start);
  const Vec3 here = WorldTransformExtensions::GetWorldLocalPosition(transform());
  const float height = here.y;
  start.y = height;
  // The gap from the ship's origin to her approach point. Taking it off each position makes the
  // point, not the origin, follow the path; at t = 0, start - offset is the place where she
  // already lies.
  const Vec3 offset(start.x - here.x, 0, start.z - here.z);

  float elapsed = 0;
  while (elapsed < kApproachDuration) {
    const float t = std::clamp(elapsed / kApproachDuration, 0.0f, 1.0f);
    // Looked up again every frame, because the player's ship may move or be swapped during the
    // approach. With no active ship the enemy holds her place while the time runs on.
    const PlayerShipManager* ship = PlayerShipManager::instance.Get();
    const ShipController* player = ship ? ship->activeShip.Get() : nullptr;
    if (player) {
      const Vec3 goal = world->ToLocalPoint(player->GetApproachPoint(side));
      // Halfway, at 2.5 of 5 seconds, t is 0.5: a start x of 40 and a goal x of 10 put the
      // approach point at 25. Height stays as it was at the start.
      WorldTransformExtensions::SetWorldLocalPosition(
          transform(), Vec3(start.x + (goal.x - start.x) * t - offset.x, height,
                            start.z + (goal.z - start.z) * t - offset.z));
    }
    co_await engine::NextFrame();
    elapsed += engine::Time::deltaTime();
  }
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipController* player = ship ? ship->activeShip.Get() : nullptr;
  // The loop ends without drawing t = 1, so this step closes the remaining gap. The player's point
  // serves both sides: its x is used as it is for Right and negated for Left.
  if (const engine::Transform* target = player ? player->enemyShipApproachPoint.Get() : nullptr) {
    const Vec3 p = WorldTransformExtensions::GetWorldLocalPosition(*target);
    WorldTransformExtensions::SetWorldLocalPosition(
        transform(), Vec3((side == kRight ? p.x : -p.x) - offset.x, height, p.z - offset.z));
  }
  co_await engine::NextFrame();
  StartShooting(side);
}

void EnemyShipController::StartShooting(int side) {
  enemyShoot = true;
  // Cannons on the far side are left alone, while StopShooting goes to all of them.
  for (const engine::Ref<EnemyCannonController>& ref : cannons_)
    if (EnemyCannonController* c = ref.Get(); c && c->OnSide(side)) c->StartShooting();
  if (engine::Transform* c = captain.Get())
    engine::tween::Rotate(*c, Vec3(0, side == kRight ? kCaptainYawRight : kCaptainYawLeft, 0),
                          kCaptainTurnDuration);
  if (EnemyCaptainController* figure = captainFigure_.Get()) figure->ShootCannon();
}

void EnemyShipController::StopShooting() {
  enemyShoot = false;
  // Without this a ship still coming alongside would open fire after the battle's end.
  StopRoutine(approach_);
  for (const engine::Ref<EnemyCannonController>& ref : cannons_)
    if (EnemyCannonController* c = ref.Get()) c->StopShooting();
}

void EnemyShipController::ShowHit() {
  for (const engine::Ref<BramoMaterialOverrider>& part : hitFlash)
    if (BramoMaterialOverrider* o = part.Get()) o->TriggerPulse(kHitFlashCount, kHitFlashDelay);
  if (CameraManager* cams = CameraManager::instance.Get()) cams->Shake(kHitShakeForce);
}

void EnemyShipController::Sink(float depth, float duration) {
  // The depth is a final height, not a distance to go down.
  engine::tween::MoveY(transform(), depth, duration).SetEase(engine::Ease::OutCubic);
  if (engine::Transform* c = cradle.Get()) {
    const Vec3 euler = c->localEulerAngles();
    // The roll's sign follows the side she lies on: world x below 0 gives -28 degrees, otherwise
    // 28.
    const float roll = c->position().x < 0 ? -kSinkRoll : kSinkRoll;
    engine::tween::LocalRotate(*c, euler + Vec3(kSinkPitch, 0, roll), duration)
        .SetEase(engine::Ease::OutCubic);
  }
}

}  // namespace game
