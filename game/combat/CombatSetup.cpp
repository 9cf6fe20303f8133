/*
 * Registers the component types of combat with the engine's registry in one call, grouped into
 * cannons and balls, the battle with the enemy ship, and ship health with repair. It keeps no
 * state of its own; everything goes into the registry passed in by the caller.
 */
#include "game/combat/CombatSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/combat/BattleHPBarManager.h"
#include "game/combat/CannonController.h"
#include "game/combat/CannonRepairTarget.h"
#include "game/combat/CannonManager.h"
#include "game/combat/CannonRotator.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/CannonShootingController.h"
#include "game/combat/CannonballController.h"
#include "game/combat/CannonballDiscarder.h"
#include "game/combat/CaptainCannonBall.h"
#include "game/combat/EnemyCannonController.h"
#include "game/combat/EnemyCaptainController.h"
#include "game/combat/EnemyGunnerController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/HealthBarController.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/RepairController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/combat/SurfaceRepairTarget.h"

namespace game {

// Each type is named as a template argument, so a new combat component needs both its header
// included above and a Register line here.
void RegisterCombatComponents(engine::ComponentRegistry& r) {
  // Cannons and balls.
  r.Register<CannonManager>();
  r.Register<CannonShipPart>();
  r.Register<CannonRotator>();
  r.Register<CannonballController>();
  r.Register<CannonController>();
  r.Register<CannonShootingController>();
  r.Register<CaptainCannonBall>();
  r.Register<CannonballDiscarder>();
  // The battle and the enemy ship.
  r.Register<ShipBattleVoyage>();
  r.Register<EnemyShipController>();
  r.Register<EnemyTarget>();
  // No include above is named after this type; its declaration arrives through one of the other
  // headers.
  r.Register<EnemyTargetController>();
  r.Register<EnemyCannonController>();
  r.Register<EnemyGunnerController>();
  r.Register<EnemyCaptainController>();
  // Ship health and repair.
  r.Register<PlayerShipHealthManager>();
  r.Register<BattleHPBarManager>();
  r.Register<SurfaceRepairTarget>();
  r.Register<CannonRepairTarget>();
  r.Register<RepairController>();
  r.Register<HealthBarController>();
}

}  // namespace game
