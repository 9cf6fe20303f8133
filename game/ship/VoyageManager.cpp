/*
 * Drives a day's voyage as one coroutine that starts when the ship leaves the harbor. The routine
 * alternates a timed travel leg with a wait on inVoyageArea, which the ship's enter and leave
 * events flip, until the segment reports its last area. FinishVoyage then moves the index and the
 * day count on and stores both, and a short closing section ends the day. Awake has to fill
 * voyageSegments first, since every later step indexes into that list.
 */
#include "game/ship/VoyageManager.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/LevelManager.h"
#include "game/core/Role.h"
#include "game/core/StoredNumber.h"
#include "game/services/Analytics.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"
#include "game/util/BramoUtilities.h"

namespace game {

void VoyageManager::Awake() {
  Register();
  if (IsStray()) return;
  Role<DayCounter>::Take(*this);
  cumulativeVoyages = LoadStoredInt("VoyageManager", cumulativeVoyagesKey, 0, 0, kMaxCumulativeVoyages);
  voyageSegments.clear();
  engine::Transform& tr = transform();
  for (int i = 0; i < tr.childCount(); ++i) {
    engine::GameObject& child = tr.GetChild(i)->gameObject();
    // The manager is awake, so its active children are active in the hierarchy (their own flag
    // may not be set yet while the tree is being activated).
    if (!child.activeSelf()) continue;
    if (VoyageSegmentController* segment = child.GetComponent<VoyageSegmentController>())
      voyageSegments.emplace_back(segment);
  }
  boost = 1;
  const int count = static_cast<int>(voyageSegments.size());
  // Read unclamped so that an index outside the list is noticed instead of bent to a neighbour.
  // With 4 segments a stored 4 logs the warning and gives 0; a missing key gives 0 silently, even
  // when there are no segments.
  const std::int64_t stored = ReadStoredInt("VoyageManager", voyageIndexKey).value_or(0);
  voyageSegmentIndex = 0;
  if (stored >= 0 && stored < count) {
    voyageSegmentIndex = static_cast<int>(stored);
  } else if (stored != 0) {
    engine::LogWarning(std::string("VoyageManager: stored '") + voyageIndexKey + "' holds " +
                       std::to_string(stored) + ", outside the " + std::to_string(count) +
                       " voyage segments; sailing segment 0");
  }
}

void VoyageManager::Start() {
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    ship->HarborLeftEvent.Add(this, &VoyageManager::OnHarborLeft);
    ship->VoyageAreaEnteredEvent.Add(this, &VoyageManager::OnVoyageAreaEntered);
    ship->VoyageAreaLeftEvent.Add(this, &VoyageManager::OnVoyageAreaLeft);
  }
}

void VoyageManager::OnDestroy() {
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    ship->HarborLeftEvent.Remove(this, &VoyageManager::OnHarborLeft);
    ship->VoyageAreaEnteredEvent.Remove(this, &VoyageManager::OnVoyageAreaEntered);
    ship->VoyageAreaLeftEvent.Remove(this, &VoyageManager::OnVoyageAreaLeft);
  }
}

VoyageSegmentController* VoyageManager::GetActiveVoyage() const {
  if (voyageSegmentIndex < 0 || voyageSegmentIndex >= static_cast<int>(voyageSegments.size())) return nullptr;
  return voyageSegments[static_cast<size_t>(voyageSegmentIndex)].Get();
}

void VoyageManager::SetBoost(float boostCoeff) {
  boost = boostCoeff;
  // Exactly 1 is normal speed and counts as not boosted. The event is raised even when there is no
  // ship to show windlines.
  const bool boosted = boostCoeff > 1;
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    if (boosted)
      ship->ShowWindlines();
    else
      ship->HideWindlines();
  }
  BoostChangedEvent.Raise(boosted);
}

bool VoyageManager::IsVoyagesRandom() {
  return LoadStoredFlag("VoyageManager", randomizerKey);
}

void VoyageManager::OnHarborLeft() {
  // The harbor is left once a day; a voyage still running from an earlier departure gives way.
  StopRoutine(travel_);
  // A voyage stopped inside an area leaves this set, and the new voyage would then take its first
  // area as already reached.
  inVoyageArea = false;
  if (!PrepareSegments()) {
    engine::LogWarning("No voyage segments to sail; the voyage does not start");
    return;
  }
  travel_ = StartRoutine(VoyageTravelRoutine());
}

bool VoyageManager::PrepareSegments() {
  std::erase_if(voyageSegments, [](const engine::Ref<VoyageSegmentController>& s) { return !s; });
  const int count = static_cast<int>(voyageSegments.size());
  if (count == 0) return false;
  // Dropping destroyed segments can strand the index: with 3 segments and index 2, losing one
  // leaves count 2, so segment 0 is sailed.
  if (voyageSegmentIndex < 0 || voyageSegmentIndex >= count) {
    engine::LogWarning("Voyage index " + std::to_string(voyageSegmentIndex) + " is outside the " +
                       std::to_string(count) + " voyage segments; sailing segment 0");
    voyageSegmentIndex = 0;
  }
  return true;
}

// The index stays put while the list is reordered under it, so the day's voyage is whichever
// segment lands there. With index 1 and a first-voyage-only segment in that place, the first
// ordinary one found, say at 0, is swapped in. If all are first-voyage-only, the draw stands.
void VoyageManager::ShuffleSegments() {
  BramoUtilities::Shuffle(voyageSegments);
  // A first-voyage-only segment drawn for the day trades places with one of the others.
  const size_t at = static_cast<size_t>(voyageSegmentIndex);
  if (at >= voyageSegments.size() || !voyageSegments[at] || !voyageSegments[at]->firstVoyageOnly) return;
  for (size_t i = 0; i < voyageSegments.size(); ++i)
    if (voyageSegments[i] && !voyageSegments[i]->firstVoyageOnly) {
      std::swap(voyageSegments[at], voyageSegments[i]);
      return;
    }
}

engine::Routine VoyageManager::VoyageTravelRoutine() {
  if (IsVoyagesRandom()) ShuffleSegments();
  // Taken after the shuffle, which may change what the index points to. It is held as a Ref
  // because the segment can be destroyed while the routine is suspended, hence the repeated null
  // tests.
  engine::Ref<VoyageSegmentController> segment = GetActiveVoyage();
  if (segment) VoyageStartedEvent.Raise(*segment);

  bool last = false;
  while (!last && segment) {
    // Drawn once per leg and kept, since another call would give another length and make the
    // progress jump.
    const float wait = segment->GetWaitTime();
    float elapsed = 0;
    // A wait of 0 skips the loop, so the division below never sees a zero.
    while (elapsed < wait) {
      SectionProgressEvent.Raise(elapsed / wait);
      co_await engine::NextFrame();
      // Boost is read anew each frame, so a change acts in mid-leg; at a steady 2, a 10 s leg
      // takes 5 s.
      elapsed += engine::Time::deltaTime() * boost;
    }
    LegSailedEvent.Raise();
    if (!segment) break;
    // Must be read before ActivateNext, which advances voyageIndex. A segment without areas sails
    // one leg, skips both waits and ends.
    const bool hasArea = segment->voyageIndex < segment->AreaCount();
    last = segment->ActivateNext();
    if (!hasArea) continue;
    // A segment removed from the scene meanwhile brings no ship to its area: the voyage ends.
    co_await engine::WaitUntil([this, &segment] { return inVoyageArea || !segment; });
    co_await engine::WaitUntil([this] { return !inVoyageArea; });
  }

  // Progress is stored before the closing section, so stopping the routine during that section
  // does not lose the finished voyage.
  FinishVoyage();

  float t = 0;
  while (t < kFinalSectionDuration) {
    SectionProgressEvent.Raise(t / kFinalSectionDuration);
    co_await engine::NextFrame();
    // Not scaled by boost, so this section keeps its fixed length.
    t += engine::Time::deltaTime();
  }
  FinalSectionSailedEvent.Raise();
  Analytics::LevelPassed(GetDay());
  if (LevelManager* levels = LevelManager::instance.Get()) levels->TrackDayCycle();
}

void VoyageManager::FinishVoyage() {
  if (WorldTransform* world = WorldTransform::instance.Get()) world->ResetAnchor();
  if (HarborManager* harbor = HarborManager::instance.Get()) harbor->PlaceHarborAtFront();
  voyageSegmentIndex += 1;
  // After the last of 4 segments the index goes from 3 to 4 and wraps to 0. The stored flag makes
  // later departures shuffle.
  if (voyageSegmentIndex >= static_cast<int>(voyageSegments.size())) {
    voyageSegmentIndex = 0;
    engine::Prefs::SetInt(randomizerKey, 1);
  }
  // Raised before the day count moves, so a listener calling GetDay still gets the day just
  // sailed, while voyageSegmentIndex already names the next voyage.
  VoyageFinishedEvent.Raise();
  // Held at the last day an int can count, so the day reported never wraps.
  if (cumulativeVoyages < kMaxCumulativeVoyages) cumulativeVoyages += 1;
  engine::Prefs::SetInt(voyageIndexKey, voyageSegmentIndex);
  engine::Prefs::SetInt(cumulativeVoyagesKey, cumulativeVoyages);
}

}  // namespace game
