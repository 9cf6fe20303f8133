/*
 * Follows the ship's harbor events: on entering, the quay's surfaces come on and the bridges for
 * the active ship's type go out, and on leaving both are undone. Each of the two handlers ends by
 * rebuilding the walkable area.
 */
#include "game/ship/HarborManager.h"

#include "game/player/WalkableAreaManager.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransformExtensions.h"

namespace game {

void HarborManager::Awake() {
  Register();
  if (IsStray()) return;
  bridgeController = GetComponentInChildren<HarborBridgeController>(true);
}

void HarborManager::Start() {
  // Subscribing waits for Start so that the ship manager has had its Awake to register in; without
  // one, the harbor hears no events.
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    ship->HarborEnteredEvent.Add(this, &HarborManager::OnHarborEntered);
    ship->HarborLeftEvent.Add(this, &HarborManager::OnHarborLeft);
  }
}

void HarborManager::PlaceHarborAtFront() {
  WorldTransformExtensions::PlaceTransformInFrontOfShip(transform());
}

void HarborManager::ToggleSurface(bool state) {
  if (engine::GameObject* surfaces = walkingSurfaceParent.Get()) surfaces->SetActive(state);
}

void HarborManager::OnHarborEntered() {
  ToggleSurface(true);
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
  if (HarborBridgeController* bridges = bridgeController.Get(); bridges && active)
    bridges->ExtendBridge(active->shipType);
  // Comes last so that the rebuild works from the surfaces as they have just been switched.
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
}

void HarborManager::OnHarborLeft() {
  ToggleSurface(false);
  if (HarborBridgeController* bridges = bridgeController.Get()) bridges->RetractBridge();
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
}

}  // namespace game
