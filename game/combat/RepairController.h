// RepairController: the captain's repair of a damaged spot. Standing still in a spot's area for
// repairTime seconds mends it while a ring at his feet fills; walking off or moving starts it over.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "game/player/PlayerUnit.h"

namespace engine {
class Collider;
}  // namespace engine

namespace engine::ui {
class Image;
}  // namespace engine::ui

namespace game {

class AgentMover;
class BaseRepairTarget;

class RepairController : public engine::Component {
  ENGINE_COMPONENT(RepairController)

 public:
  // The progress ring, kept lying flat; shown while a spot is held.
  engine::Ref<engine::Transform> ringCradle;
  // The ring's fill, 0 to 1.
  engine::Ref<engine::ui::Image> fillImage;
  // Seconds of standing still for one repair.
  float repairTime = 1.75f;
  CharacterAnimationLink characterAnimator;
  engine::Ref<AgentMover> agent;
  // The spot the captain stands at, or none.
  engine::Ref<BaseRepairTarget> repairTarget;
  float repairStartTimestamp = 0;
  bool repairing = false;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  static BaseRepairTarget* SpotOf(const engine::Collider& collider);
  void Hold(BaseRepairTarget* spot);
  void LeaveRepairState();
  void SetFill(float amount);

  // The spot whose area the captain is in, exposed or not: one hit while he stands there is
  // repaired without stepping off and on again.
  engine::Ref<BaseRepairTarget> touching_;
};

}  // namespace game
