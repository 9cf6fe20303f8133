#include "game/core/DayOfPlay.h"

#include "engine/store/KeyValueStore.h"
#include "game/core/Role.h"

namespace game {

int CurrentDay() {
  if (const DayCounter* counter = Role<DayCounter>::Get()) return counter->GetDay();
  return engine::Prefs::GetInt(kCumulativeVoyagesKey, 0) + 1;
}

}  // namespace game
