/*
 * Draws the rope by moving point 1 of the line every frame, to the captain's hand while in use and
 * to the rest position otherwise; point 0 is set once in Start.
 */
#include "game/activities/RopeController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/player/PlayerInteractionHandler.h"

namespace game {

void RopeController::Start() {
  lr = GetComponent<engine::LineRenderer>();
  engine::LineRenderer* line = lr.Get();
  if (!line) return;
  if (line->positions.size() < 2) line->positions.resize(2, engine::Vec3(0));
  if (const engine::Transform* top = startPos.Get()) SetPoint(0, top->position());
  if (const engine::Transform* rest = endPos.Get()) SetPoint(1, rest->position());
}

void RopeController::SetPoint(int index, const engine::Vec3& world) {
  engine::LineRenderer* line = lr.Get();
  if (!line || line->positionCount() <= index) return;
  // A line in local space needs the point converted, or the rope would be drawn offset by this
  // object's own transform.
  line->SetPosition(index, line->useWorldSpace ? world : transform().InverseTransformPoint(world));
}

void RopeController::Update() {
  if (RopeInUse) {
    const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
    const float travelTime = captain ? captain->RopeJumpTravelTime : 0;
    // Also guards the captain pointer below: without a captain the travel time is 0, which the
    // timer has already reached, so this branch returns first.
    if (ropeTimer >= travelTime) {
      ropeTimer = 0;
      RopeInUse = false;
      return;
    }
    ropeTimer += engine::Time::deltaTime();
    const engine::Transform* hand = captain->playerHand.Get();
    SetPoint(1, hand ? hand->position() : captain->transform().position());
    return;
  }
  if (const engine::Transform* rest = endPos.Get()) SetPoint(1, rest->position());
}

void RopeController::SetRopePositionToHand() {
  // A follow cut short by an early descent does not shorten the next one.
  ropeTimer = 0;
  RopeInUse = true;
}

void RopeController::SetRopeDefaultPosition() {
  RopeInUse = false;
}

}  // namespace game
