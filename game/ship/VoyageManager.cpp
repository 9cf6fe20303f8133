#include "game/ship/VoyageManager.h"

#include "engine/store/KeyValueStore.h"

namespace game {

void VoyageManager::Awake() {
  Register();
  if (IsStray()) return;
  voyageSegmentIndex = engine::Prefs::GetInt(voyageIndexKey, 0);
  cumulativeVoyages = engine::Prefs::GetInt(cumulativeVoyagesKey, 0);
}

int VoyageManager::CurrentDay() {
  if (VoyageManager* vm = instance.Get()) return vm->GetDay();
  return engine::Prefs::GetInt(cumulativeVoyagesKey, 0) + 1;
}

}  // namespace game
