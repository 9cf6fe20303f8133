/*
 * Reveals the areas of one voyage segment, its child objects, one after another. voyageIndex names
 * both the next area and the timer of the leg toward it, so GetWaitTime has to be read before
 * ActivateNext moves it on. Entering the harbor hides the areas and starts again from the first.
 */
#include "game/ship/VoyageSegmentController.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransformExtensions.h"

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
  // A travel time of 20 with a randomization of 5 gives 15 to 25. Each call draws anew, so the
  // caller keeps one result for the whole leg.
  return timer.travelTime + engine::Random::Range(-timer.randomization, timer.randomization);
}

bool VoyageSegmentController::ActivateNext() {
  engine::Transform& tr = transform();
  const int k = voyageIndex;
  const int count = tr.childCount();
  // The area just left stays visible for one more leg: showing area 2 hides area 0, while area 1
  // remains.
  if (k > 1 && k - 2 < count) tr.GetChild(k - 2)->gameObject().SetActive(false);
  if (k < count) {
    engine::Transform& area = *tr.GetChild(k);
    area.gameObject().SetActive(true);
    WorldTransformExtensions::PlaceTransformInFrontOfShip(area);
  }
  voyageIndex = k + 1;
  return k + 1 >= count;
}

void VoyageSegmentController::OnHarborEntered() {
  HideAll();
  voyageIndex = 0;
}

}  // namespace game
