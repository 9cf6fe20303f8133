// VoyageManager: the voyages the ship sails, one a day. This holds the day count
// the rest of the game reads; the voyage routine itself comes with the sailing day.
#pragma once

#include "game/core/MonoSingleton.h"

namespace game {

class VoyageManager : public MonoSingleton<VoyageManager> {
  ENGINE_COMPONENT(VoyageManager)

 public:
  static constexpr const char* voyageIndexKey = "vm_voyageIndex";
  static constexpr const char* cumulativeVoyagesKey = "vm_cumulativeVoyages";
  static constexpr const char* isRandomKey = "vm_isRandom";

  int voyageSegmentIndex = 0;
  int cumulativeVoyages = 0;

  void Awake() override;
  // Completed voyages + 1: the first launch is day 1.
  int GetDay() const { return cumulativeVoyages + 1; }
  // The day from the live manager, or from the store where a scene has none.
  static int CurrentDay();
};

}  // namespace game
