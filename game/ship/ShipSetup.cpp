/*
 * Hands the component types of the ship code to the registry in one call, so that they can be
 * found by name when content is read.
 */
#include "game/ship/ShipSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/ship/BaseVisibilityController.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/SailAreaController.h"
#include "game/ship/ShipBridge.h"
#include "game/ship/ShipController.h"
#include "game/ship/ShipMovementFX.h"
#include "game/ship/ShipOccluderFader.h"
#include "game/ship/ShipSailVisualController.h"
#include "game/ship/ShipVisibilityManager.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/VoyageSegmentController.h"
#include "game/ship/WaterPlaneController.h"
#include "game/ship/WorldTransform.h"

namespace game {

// A new component of this folder that content should name needs its own line here and its header
// above, since each call is made for one concrete type. ShipDoor is not in the list: its IsOpen is
// pure virtual, so no object of exactly that type can exist.
void RegisterShipComponents(engine::ComponentRegistry& r) {
  r.Register<PlayerShipManager>();
  r.Register<ShipController>();
  r.Register<ShipSailVisualController>();
  r.Register<ShipMovementFX>();
  r.Register<ShipVisibilityManager>();
  r.Register<GameObjectVisibilityController>();
  r.Register<RendererVisibilityController>();
  r.Register<ShipOccluder>();
  r.Register<ShipOccluderFader>();
  r.Register<WaterPlaneController>();
  r.Register<HarborManager>();
  r.Register<HarborBridgeController>();
  r.Register<ShipBridge>();
  r.Register<SailAreaController>();
  r.Register<VoyageManager>();
  r.Register<VoyageSegmentController>();
  r.Register<PlunderVoyage>();
  r.Register<WorldTransform>();
}

}  // namespace game
