/*
 * Trigger contacts choose the spot and LateUpdate runs the repair on it. Entering an exposed spot
 * holds it at once, while one that becomes exposed underfoot is picked up from touching_ on a
 * later frame. A held spot moves from waiting to repairing when the mover stands still, and ends
 * in RepairPart once the time is up. Each way out of repairing passes through LeaveRepairState,
 * which empties the ring and restores the movement animation.
 */
#include "game/combat/RepairController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Graphic.h"
#include "game/combat/BaseRepairTarget.h"
#include "game/player/AgentMover.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace {
// The ring lies flat on the deck, face up.
const engine::Quat kFlat = engine::Euler(90, 0, 0);
}  // namespace

void RepairController::Fields(engine::FieldVisitor& v) {
  v("ringCradle", ringCradle);
  v("fillImage", fillImage);
  v("repairTime", repairTime);
}

void RepairController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // LateUpdate divides by repairTime, so zero must not get through.
  bounds::Range(problems, "repairTime", repairTime, 0.05f, bounds::kMaxSeconds);
}

void RepairController::Start() {
  characterAnimator.Find(gameObject());
  agent = GetComponent<AgentMover>();
  Hold(nullptr);
}

BaseRepairTarget* RepairController::SpotOf(const engine::Collider& collider) {
  const engine::Rigidbody* body = collider.attachedRigidbody();
  return body ? body->gameObject().GetComponent<BaseRepairTarget>() : nullptr;
}

void RepairController::OnTriggerEnter(engine::Collider& other) {
  BaseRepairTarget* spot = SpotOf(other);
  if (!spot) return;
  // The latest contact wins here, but a spot already held is kept until the captain leaves it or
  // it is mended.
  touching_ = spot;
  if (!repairTarget && spot->exposed) Hold(spot);
}

void RepairController::OnTriggerExit(engine::Collider& other) {
  BaseRepairTarget* spot = SpotOf(other);
  if (!spot) return;
  if (touching_.Get() == spot) touching_ = nullptr;
  if (repairTarget.Get() != spot) return;
  LeaveRepairState();
  Hold(nullptr);
}

void RepairController::OnDisable() {
  // The animation is only reset if a repair was running.
  if (repairing) LeaveRepairState();
  Hold(nullptr);
  touching_ = nullptr;
}

void RepairController::Hold(BaseRepairTarget* spot) {
  repairTarget = spot;
  if (engine::Transform* ring = ringCradle.Get()) ring->gameObject().SetActive(spot != nullptr);
}

void RepairController::LateUpdate() {
  BaseRepairTarget* spot = repairTarget.Get();
  if (!spot) {
    if (BaseRepairTarget* near = touching_.Get(); near && near->exposed) Hold(spot = near);
    if (!spot) {
      if (repairing) LeaveRepairState();
      return;
    }
  }
  if (engine::Transform* ring = ringCradle.Get()) ring->SetRotation(kFlat);
  const AgentMover* mover = agent.Get();
  const bool moving = mover && mover->IsMoving();
  if (!repairing) {
    if (moving) return;
    repairing = true;
    // Progress is measured from this time stamp, not summed per frame: a repair begun at 10.0 with
    // repairTime 1.75 is done on the first frame after 11.75.
    repairStartTimestamp = engine::Time::time();
    characterAnimator->SetRepairAnimation();
    return;
  }
  if (moving) {
    // The spot stays held, so standing still again restarts from zero without a new trigger
    // contact.
    LeaveRepairState();
    return;
  }
  if (!spot->exposed) {
    // Mended by someone else meanwhile.
    LeaveRepairState();
    Hold(nullptr);
    return;
  }
  const float progress = (engine::Time::time() - repairStartTimestamp) / repairTime;
  SetFill(progress);
  if (progress <= 1) return;
  spot->RepairPart();
  LeaveRepairState();
  Hold(nullptr);
}

void RepairController::LeaveRepairState() {
  SetFill(0);
  repairing = false;
  characterAnimator->ReturnToMovementAnimation();
}

void RepairController::SetFill(float amount) {
  if (engine::ui::Image* fill = fillImage.Get()) fill->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace game
