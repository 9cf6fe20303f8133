/*
 * Switches the harbor between moored and empty as the ship comes and goes. The ship manager's
 * entered and left events toggle the quay and the gangways, and the walkable areas are rebuilt
 * after each change. Shortly after load, BuildMooringAhead prepares the mesh of the first mooring
 * from a predicted resting position.
 */
#include "game/ship/HarborManager.h"

#include <vector>

#include "engine/core/Transform.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"
#include "game/ship/WorldTransformExtensions.h"

namespace game {

void HarborManager::Awake() {
  Register();
  if (IsStray()) return;
  bridgeController = GetComponentInChildren<HarborBridgeController>(true);
}

void HarborManager::Start() {
  // Without a ship manager at this point nothing is subscribed, and the quay and gangways are not
  // switched by mooring.
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    ship->HarborEnteredEvent.Add(this, &HarborManager::OnHarborEntered);
    ship->HarborLeftEvent.Add(this, &HarborManager::OnHarborLeft);
  }
  StartRoutine(BuildMooringAhead());
}

engine::Routine HarborManager::BuildMooringAhead() {
  // After the walkable areas' first build, every object of the scene placed.
  co_await engine::NextFrame();
  // The ship, anchors and surfaces are read only after this second frame.
  co_await engine::NextFrame();
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
  const WorldTransform* world = WorldTransform::instance.Get();
  const engine::Transform* anchor = world ? world->positionTarget.Get() : nullptr;
  const engine::Transform* sway = world ? world->rotationTarget.Get() : nullptr;
  const WalkableAreaManager* areas = WalkableAreaManager::instance.Get();
  if (!active || !anchor || !sway || !areas) co_return;
  // Moored, the world stands where the ship's point meets the mooring, the quay is walkable and
  // the ship's gangway is out (switched on in that order).
  const engine::Vec3 rest = anchor->localPosition() - ship->GetDirectionToHarbor();
  // Sources that are to join at mooring, in the order OnHarborEntered switches them on: the quay
  // first, then the gangways. A quay that is already active is not listed. The resting position
  // follows from the offset: with the mooring 70 units ahead of the ship's point, the anchor comes
  // to rest 70 lower in z.
  std::vector<engine::NavMeshSource*> joining;
  if (engine::GameObject* quay = walkingSurfaceParent.Get(); quay && !quay->activeSelf())
    quay->GetComponentsInChildren(joining, true);
  if (const HarborBridgeController* bridges = bridgeController.Get())
    for (const engine::Ref<ShipBridge>& ref : bridges->bridges)
      if (const ShipBridge* bridge = ref.Get(); bridge && bridge->shipType == active->shipType)
        bridge->gameObject().GetComponentsInChildren(joining, true);
  for (const engine::Ref<engine::NavMeshSurface>& ref : areas->surfaces) {
    engine::NavMeshSurface* surface = ref.Get();
    engine::Mat4 anchorToSurface;
    // Only active surfaces built in one piece (tileSize 0) whose resting transform can be worked
    // out are built ahead.
    if (surface && surface->isActiveAndEnabled() && surface->tileSize == 0 &&
        WalkableAreaManager::AnchorToSurfaceAtRest(*anchor, *sway, rest, surface->transform(),
                                                   anchorToSurface))
      surface->BuildAhead(*anchor, anchorToSurface, joining, 0);
  }
}

void HarborManager::PlaceHarborAtFront() {
  WorldTransformExtensions::PlaceTransformInFrontOfShip(transform());
}

void HarborManager::ToggleSurface(bool state) {
  if (engine::GameObject* surfaces = walkingSurfaceParent.Get()) surfaces->SetActive(state);
}

void HarborManager::OnHarborEntered() {
  // Quay and gangways are switched before Rebuild, so that the new mesh takes them in.
  ToggleSurface(true);
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
  if (HarborBridgeController* bridges = bridgeController.Get(); bridges && active)
    bridges->ExtendBridge(active->shipType);
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
}

void HarborManager::OnHarborLeft() {
  // The same order in reverse sense: the quay and gangways go first, or the rebuilt mesh would
  // still include them.
  ToggleSurface(false);
  if (HarborBridgeController* bridges = bridgeController.Get()) bridges->RetractBridge();
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
}

}  // namespace game
