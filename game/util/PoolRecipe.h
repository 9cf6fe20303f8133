// PoolRecipe: a data asset naming a pooled template and how many copies of it a
// pool makes up front; the pooling manager keys its pools by recipe.
#pragma once

#include "engine/data/Asset.h"
#include "game/util/Pool.h"

namespace game {

class StandardPoolable;

class PoolRecipe : public engine::Asset {
  ENGINE_ASSET(PoolRecipe)

 public:
  int startingPoolSize = 0;
  Pool::PoolType poolType = Pool::PoolType::Static;
  engine::Ref<StandardPoolable> poolablePrefab;

  void Fields(engine::FieldVisitor& v) override;
};

}  // namespace game
