// UpgradeManager: the registry of the captain's upgrade panel buttons, gathered from below it when
// the stage is created, for whoever needs the button of one upgrade.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "game/core/MonoSingleton.h"
#include "game/upgrades/UpgradeButton.h"

namespace game {

class UpgradeManager : public MonoSingleton<UpgradeManager> {
  ENGINE_COMPONENT(UpgradeManager)

 public:
  // Every button below the manager, inactive ones included, in hierarchy order.
  std::vector<engine::Ref<UpgradeButton>> buttons;

  void Awake() override;

  // The first live button of that upgrade, or null.
  UpgradeButton* GetButton(UpgradeType upgradeType) const;
};

}  // namespace game
