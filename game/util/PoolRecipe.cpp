/*
 * Hands each recipe setting to a visitor under a fixed name, so one list serves any visitor.
 */
#include "game/util/PoolRecipe.h"

#include "game/util/StandardPoolable.h"

namespace game {

void PoolRecipe::Fields(engine::FieldVisitor& v) {
  v("startingPoolSize", startingPoolSize);
  v("maxPoolSize", maxPoolSize);
  v("lifetime", lifetime);
  v("poolType", poolType);
  v("poolablePrefab", poolablePrefab);
}

}  // namespace game
