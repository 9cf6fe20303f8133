/*
 * Adds the component types that make up the captain, his carried pile and the walkable surfaces to
 * the registry the caller passes in, one Register call per type. A new component needs its header
 * included here as well as its own call.
 */
#include "game/player/PlayerSetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerAreaController.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/player/PlayerUnit.h"
#include "game/player/StackController.h"
#include "game/player/WalkableAreaManager.h"

namespace game {

void RegisterPlayerComponents(engine::ComponentRegistry& r) {
  r.Register<AgentMover>();
  r.Register<WalkableAreaManager>();
  r.Register<PlayerUnit>();
  r.Register<PlayerController>();
  r.Register<PlayerInteractionHandler>();
  r.Register<PlayerCollisionSignaller>();
  r.Register<PlayerAreaController>();
  r.Register<StackController>();
}

}  // namespace game
