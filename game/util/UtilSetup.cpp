/*
 * Registers this folder's component types and its asset type, each with the registry passed in.
 * The two kinds go to different registries, so a setup that needs both has to call both functions;
 * neither calls the other.
 */
#include "game/util/UtilSetup.h"

#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "game/util/AmbianceManager.h"
#include "game/util/BramoMaterialOverrider.h"
#include "game/util/ColorBoxController.h"
#include "game/util/ParticlePoolable.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

namespace game {

void RegisterUtilComponents(engine::ComponentRegistry& r) {
  r.Register<PoolingManager>();
  r.Register<StandardPoolable>();
  r.Register<ParticlePoolable>();
  r.Register<BramoMaterialOverrider>();
  r.Register<AmbianceManager>();
  r.Register<ColorBoxController>();
}

void RegisterUtilAssets(engine::AssetRegistry& r) {
  r.Register<PoolRecipe>();
}

}  // namespace game
