// PoolRecipe: a data asset naming a pooled template, how many copies of it a pool
// makes up front and at most, and how long a copy stays out; the pooling manager
// keys its pools by recipe.
#pragma once

#include "engine/data/Asset.h"
#include "game/util/Pool.h"

namespace game {

class StandardPoolable;

class PoolRecipe : public engine::Asset {
  ENGINE_ASSET(PoolRecipe)

 public:
  int startingPoolSize = 0;
  int maxPoolSize = bounds::kMaxPoolSize;  // at least startingPoolSize
  float lifetime = 0;                      // seconds; 0 keeps a copy out until it is given back
  Pool::PoolType poolType = Pool::PoolType::Static;
  engine::Ref<StandardPoolable> poolablePrefab;

  void Fields(engine::FieldVisitor& v) override;
};

}  // namespace game
