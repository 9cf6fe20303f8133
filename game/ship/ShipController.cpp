/*
 * Passes requests about the look of sails and hull on to the sail visual that Awake finds on the
 * same object, and answers the questions about approach point and parts itself. Without a sail
 * visual the setters and the harbor preview do nothing and there is no preview camera. The two
 * fades still answer their usual 0.5 and 2 seconds then, so a caller that waits on the answer
 * keeps its timing.
 */
#include "game/ship/ShipController.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "game/ship/ShipSailVisualController.h"
#include "game/util/ContentBounds.h"

namespace game {

void ShipController::Awake() {
  sailVisual = GetComponent<ShipSailVisualController>();
}

float ShipController::AnimateSailVisibility(bool visible) {
  ShipSailVisualController* sails = sailVisual.Get();
  return sails ? sails->AnimateSailVisibility(visible) : kSailFadeDuration;
}

void ShipController::SetSailVisibility(bool visible) {
  if (ShipSailVisualController* sails = sailVisual.Get()) sails->SetSailVisibility(visible);
}

void ShipController::SetStartWithSails(bool startWithSails) {
  if (ShipSailVisualController* sails = sailVisual.Get()) sails->startWithSails = startWithSails;
}

float ShipController::ShipFade(bool fadeIn) {
  ShipSailVisualController* sails = sailVisual.Get();
  return sails ? sails->ShipFade(fadeIn) : kShipFadeDuration;
}

void ShipController::ShowHarborSequence() {
  if (ShipSailVisualController* sails = sailVisual.Get()) sails->ShowHarborSequence();
}

engine::VirtualCamera* ShipController::PreviewCam() const {
  const ShipSailVisualController* sails = sailVisual.Get();
  return sails ? sails->previewCam.Get() : nullptr;
}

// With the point at local x 4 and world x 14, the right side gives 14 and the left 14 - 8 = 6.
// This relies on the parent's x axis running along world x at scale 1.
engine::Vec3 ShipController::GetApproachPoint(int side) const {
  const engine::Transform* point = enemyShipApproachPoint.Get();
  if (!point) return engine::Vec3(0);
  engine::Vec3 position = point->position();
  if (side == kLeftSide) position.x -= 2.0f * point->localPosition().x;
  return position;
}

bool ShipController::IsShipComplete() const {
  std::vector<ShipPart*> parts;
  gameObject().GetComponentsInChildren<ShipPart>(parts);
  for (const ShipPart* part : parts)
    if (part->GetLevel() == 0) return false;
  return true;
}

void ShipController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "health", health, 0.0f, static_cast<float>(bounds::kMaxAmount));
  bounds::Count(problems, "crewCapacity", crewCapacity, 0, bounds::kMaxObjectCount);
}

}  // namespace game
