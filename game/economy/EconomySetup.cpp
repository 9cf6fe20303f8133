/*
 * Hands the economy component types to the registry it is given, so that content files can name
 * them. It passes types rather than objects and keeps no state of its own. The list is written out
 * by hand, so a new economy component needs both its include and its own Register call here.
 */
#include "game/economy/EconomySetup.h"

#include "engine/data/ComponentRegistry.h"
#include "game/economy/BaseCollectable.h"
#include "game/economy/CollectSeaGoods.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/DummyShipPart.h"
#include "game/economy/MealContainer.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/economy/ResourceVisual.h"
#include "game/economy/StackBallSource.h"
#include "game/economy/StackPopulator.h"
#include "game/economy/StorageBallSource.h"
#include "game/economy/TradeAreaController.h"
#include "game/economy/TradeGoodsController.h"

namespace game {

// The registry is borrowed for the length of the call; no reference to it is kept here.
void RegisterEconomyComponents(engine::ComponentRegistry& r) {
  r.Register<ResourceManager>();
  r.Register<ResourceController>();
  r.Register<ResourceSpender>();
  r.Register<ResourceVisual>();
  r.Register<StackBallSource>();
  r.Register<StorageBallSource>();
  r.Register<StackPopulator>();
  r.Register<DummyShipPart>();
  r.Register<TradeAreaController>();
  r.Register<MealContainer>();
  r.Register<BaseCollectable>();
  r.Register<DoubloonController>();
  r.Register<TradeGoodsController>();
  r.Register<CollectibleSpawner>();
  r.Register<NestCollectibleGoods>();
  r.Register<CollectSeaGoods>();
}

}  // namespace game
