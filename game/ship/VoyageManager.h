// VoyageManager: the voyages the ship sails, one a day. It runs each day's voyage as one routine
// from the harbor through every area of a voyage segment and back, counts the days, stores the
// counters between launches and applies the helm's boost to the travel legs.
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/routine/Routine.h"
#include "game/core/DayOfPlay.h"
#include "game/core/MonoSingleton.h"
#include "game/ship/VoyageSegmentController.h"

namespace game {

class VoyageManager : public MonoSingleton<VoyageManager>, public DayCounter {
  ENGINE_COMPONENT(VoyageManager)

 public:
  static constexpr const char* voyageIndexKey = "vm_voyageIndex";
  static constexpr const char* cumulativeVoyagesKey = kCumulativeVoyagesKey;
  static constexpr const char* randomizerKey = "vm_isRandom";
  // Length of the bar's last section, sailed after the last area toward the harbor.
  static constexpr float kFinalSectionDuration = 1.0f;

  engine::Event<VoyageSegmentController&> VoyageStartedEvent;
  engine::Event<> VoyageFinishedEvent;
  // What the voyage bar shows: the share (0 to 1) of the section under way, every frame it is
  // sailed; a travel leg sailed; the helm's boost on or off; the last section, toward the harbor,
  // sailed to its end.
  engine::Event<float> SectionProgressEvent;
  engine::Event<> LegSailedEvent;
  engine::Event<bool> BoostChangedEvent;
  engine::Event<> FinalSectionSailedEvent;
  // The voyages in sailing order (shuffled in memory once every one has been sailed).
  std::vector<engine::Ref<VoyageSegmentController>> voyageSegments;
  int cumulativeVoyages = 0;
  // The voyage to sail next.
  int voyageSegmentIndex = 0;
  // Multiplier of travel-time progress.
  float boost = 1;
  // Between the ship's arrival at a voyage area and its leaving it.
  bool inVoyageArea = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Completed voyages + 1: the first launch is day 1.
  int GetDay() const override { return cumulativeVoyages + 1; }
  // The segment at voyageSegmentIndex, or null when there is none.
  VoyageSegmentController* GetActiveVoyage() const;
  void SetBoost(float boostCoeff);
  static bool IsVoyagesRandom();
  bool IsVoyaging() const { return IsRoutineRunning(travel_); }

 private:
  // The day's random order; a first-voyage-only segment is never the one drawn while others exist.
  void ShuffleSegments();
  void OnHarborLeft();
  void OnVoyageAreaEntered() { inVoyageArea = true; }
  void OnVoyageAreaLeft() { inVoyageArea = false; }
  // Drops destroyed segments and brings the index back into the list; false when none is left.
  bool PrepareSegments();
  void FinishVoyage();
  engine::Routine VoyageTravelRoutine();

  engine::RoutineHandle travel_;
};

}  // namespace game
