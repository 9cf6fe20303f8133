/*
 * Prefers the awake counter; otherwise 4 stored voyages give day 5, and an empty store day 1.
 */
#include "game/core/DayOfPlay.h"

#include "engine/store/KeyValueStore.h"
#include "game/core/Role.h"
#include "game/core/StoredNumber.h"

namespace game {

int CurrentDay() {
  if (const DayCounter* counter = Role<DayCounter>::Get()) return counter->GetDay();
  return LoadStoredInt("DayOfPlay", kCumulativeVoyagesKey, 0, 0, kMaxCumulativeVoyages) + 1;
}

}  // namespace game
