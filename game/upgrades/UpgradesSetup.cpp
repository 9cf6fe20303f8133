/*
 * Hands the component types of the upgrades to the registry it is given, so that content files can
 * name them; a new component in this folder needs its own Register line here.
 */
#include "game/upgrades/UpgradesSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "game/upgrades/PurchaseCelebration.h"
#include "game/upgrades/RewardedButton.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "game/upgrades/UpgradeButton.h"
#include "game/upgrades/UpgradeManager.h"

namespace game {

void RegisterUpgradesComponents(engine::ComponentRegistry& r) {
  r.Register<UpgradeButton>();
  r.Register<RewardedButton>();
  r.Register<CaptainUpgradeController>();
  r.Register<UpgradeAreaController>();
  r.Register<PurchaseCelebration>();
  r.Register<UpgradeManager>();
}

}  // namespace game
