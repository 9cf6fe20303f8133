/*
 * Walks through a voyage's areas with voyageIndex as the cursor. For each leg the caller takes
 * GetWaitTime first and ActivateNext afterwards, because activation moves the cursor on to the
 * next timer. Entering the harbor hides every area and rewinds the cursor, so the same segment can
 * be sailed again. CheckFields reports timer values that would not make a usable leg.
 */
#include "game/ship/VoyageSegmentController.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/util/ContentBounds.h"

namespace game {

void VoyageSegmentController::Awake() {
  voyageIndex = 0;
  HideAll();
}

void VoyageSegmentController::Start() {
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
    ship->HarborEnteredEvent.Add(this, &VoyageSegmentController::OnHarborEntered);
}

void VoyageSegmentController::OnDestroy() {
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
    ship->HarborEnteredEvent.Remove(this, &VoyageSegmentController::OnHarborEntered);
}

int VoyageSegmentController::AreaCount() const {
  return transform().childCount();
}

void VoyageSegmentController::HideAll() {
  engine::Transform& tr = transform();
  for (int i = 0; i < tr.childCount(); ++i) tr.GetChild(i)->gameObject().SetActive(false);
}

float VoyageSegmentController::GetWaitTime() const {
  if (voyageIndex < 0 || voyageIndex >= static_cast<int>(timers.size())) {
    engine::LogWarning("Voyage segment " + name() + " has no timer for area " + std::to_string(voyageIndex) +
                       "; its leg lasts 0 s");
    return 0;
  }
  const VoyageTimer& timer = timers[static_cast<size_t>(voyageIndex)];
  // A travelTime of 10 with a randomization of 2 gives a leg between 8 and 12 s.
  return timer.travelTime + engine::Random::Range(-timer.randomization, timer.randomization);
}

bool VoyageSegmentController::ActivateNext() {
  engine::Transform& tr = transform();
  const int k = voyageIndex;
  const int count = tr.childCount();
  // Hides the area two steps back: at k = 2 child 0 goes, leaving 1 and 2 active. The upper bound
  // keeps the child lookup valid if calls continue past the last area.
  if (k > 1 && k - 2 < count) tr.GetChild(k - 2)->gameObject().SetActive(false);
  if (k < count) {
    engine::Transform& area = *tr.GetChild(k);
    area.gameObject().SetActive(true);
    WorldTransformExtensions::PlaceTransformInFrontOfShip(area);
  }
  voyageIndex = k + 1;
  // With 3 areas the call at k = 2 returns true. With none, the first call does, so a caller
  // looping on this result still ends.
  return k + 1 >= count;
}

void VoyageSegmentController::OnHarborEntered() {
  HideAll();
  voyageIndex = 0;
}

void VoyageSegmentController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  if (timers.size() > static_cast<size_t>(bounds::kMaxVoyageSegments)) {
    problems.push_back({"timers", "has " + std::to_string(timers.size()) + " segments, more than the " +
                                      std::to_string(bounds::kMaxVoyageSegments) + " a voyage may have"});
    // An oversized list is reported as one problem, without going through its entries.
    return;
  }
  for (size_t i = 0; i < timers.size(); ++i) {
    const std::string at = "timers[" + std::to_string(i) + "].";
    bounds::Seconds(problems, at + "travelTime", timers[i].travelTime, true);
    bounds::Seconds(problems, at + "randomization", timers[i].randomization, false);
    // The drawn time is travelTime give or take randomization, and must stay a time.
    if (timers[i].randomization >= timers[i].travelTime && timers[i].travelTime > 0)
      problems.push_back(
          {at + "randomization", "must be below the segment's travelTime, or it may last no time"});
  }
}

}  // namespace game
