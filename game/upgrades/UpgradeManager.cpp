/*
 * Collects the upgrade buttons below its object once, in Awake, and finds one by a linear scan
 * that skips references whose button is gone.
 */
#include "game/upgrades/UpgradeManager.h"

#include "engine/core/GameObject.h"

namespace game {

void UpgradeManager::Awake() {
  Register();
  // A stray instance gathers nothing, so its GetButton returns null.
  if (IsStray()) return;
  std::vector<UpgradeButton*> found;
  gameObject().GetComponentsInChildren<UpgradeButton>(found, true);
  buttons.assign(found.begin(), found.end());
}

UpgradeButton* UpgradeManager::GetButton(UpgradeType upgradeType) const {
  for (const auto& ref : buttons)
    if (UpgradeButton* button = ref.Get(); button && button->upgradeType == upgradeType) return button;
  return nullptr;
}

}  // namespace game
