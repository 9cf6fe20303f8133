/*
 * Gathers the bridges below this object once, then hides or shows them; extending by type hides
 * nothing, so retract first when the ship type may have changed.
 */
#include "game/ship/HarborBridgeController.h"

namespace game {

void HarborBridgeController::Awake() {
  Register();
  if (IsStray()) return;
  std::vector<ShipBridge*> found;
  gameObject().GetComponentsInChildren<ShipBridge>(found, true);
  bridges.assign(found.begin(), found.end());
}

void HarborBridgeController::RetractBridge() {
  for (const auto& b : bridges)
    if (ShipBridge* bridge = b.Get()) bridge->Hide();
}

void HarborBridgeController::ExtendBridge(ShipType shipType) {
  for (const auto& b : bridges)
    if (ShipBridge* bridge = b.Get(); bridge && bridge->shipType == shipType) bridge->Show();
}

}  // namespace game
