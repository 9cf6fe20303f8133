// VoyageSegmentController: one voyage of the day cycle. Its direct children are the voyage's
// areas in sailing order, each preceded by a timed travel leg; activating an area brings it
// ahead of the ship, and at most the previous and the current area stay active.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace game {

class VoyageSegmentController : public engine::Component {
  ENGINE_COMPONENT(VoyageSegmentController)

 public:
  // The travel before one area: travelTime seconds, give or take up to randomization.
  struct VoyageTimer {
    float travelTime = 0;
    float randomization = 0;
    void Fields(engine::FieldVisitor& v) {
      v("travelTime", travelTime);
      v("randomization", randomization);
    }
  };

  // One entry per child, in child order.
  std::vector<VoyageTimer> timers;
  // Areas of this voyage activated so far.
  int voyageIndex = 0;
  // The first day's gentle voyage: sailed in its turn, but never drawn once voyages come in random
  // order, so a later day always brings the mix of islands and battles of the others.
  bool firstVoyageOnly = false;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("timers", timers);
    v("firstVoyageOnly", firstVoyageOnly);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  int AreaCount() const;
  void HideAll();
  // The coming leg's length, drawn anew at each call. An area without a timer is a leg of 0 s.
  float GetWaitTime() const;
  // Activates the next area ahead of the ship; true when it was the last one.
  bool ActivateNext();

 private:
  void OnHarborEntered();
};

}  // namespace game
