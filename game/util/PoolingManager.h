// PoolingManager: the scene's object pools, one per recipe, built when the manager
// is created. A persistent manager survives scene loads and takes every copy back
// before each stage change, so the next scene reuses the same pools.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "game/core/MonoSingleton.h"
#include "game/util/Pool.h"
#include "game/util/PoolRecipe.h"
#include "game/util/StandardPoolable.h"

namespace game {

class GameManager;

class PoolingManager : public MonoSingleton<PoolingManager> {
  ENGINE_COMPONENT(PoolingManager)

 public:
  bool persistent = false;
  std::vector<engine::Ref<PoolRecipe>> poolRecipes;
  // One entry per recipe, in recipe order. The recipe is kept by serial, which no
  // other object ever reuses.
  struct PoolEntry {
    uint32_t recipeSerial = 0;
    std::unique_ptr<Pool> pool;
  };
  std::vector<PoolEntry> pools;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("persistent", persistent);
    v("poolRecipes", poolRecipes);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // An active copy from the recipe's pool; null for a recipe this manager has no pool for.
  StandardPoolable* Request(const PoolRecipe& recipe);
  // The same, placed before it is switched on.
  StandardPoolable* Request(const PoolRecipe& recipe, const engine::Vec3& position,
                            const engine::Quat& rotation);
  // The same copy seen as `T`; null when the copy carries no `T` (it has still left the pool).
  template <class T>
  T* Request(const PoolRecipe& recipe) {
    StandardPoolable* poolable = Request(recipe);
    return poolable ? poolable->GetComponent<T>() : nullptr;
  }
  void ReclaimPool(const PoolRecipe& recipe);
  void ReclaimAllPools();
  // The recipe's pool, or null; found by the recipe's serial, without a search.
  Pool* GetPool(const PoolRecipe& recipe) const;
  // The pool of the current manager whose copies are made from `prefab`, or null (no manager, or no
  // recipe for that template): code that makes copies of a template asks here first.
  static Pool* PoolFor(const engine::GameObject& prefab);

 private:
  // Each stage scene brings its own GameManager; a persistent manager follows the current one.
  void FollowGameManager();
  Pool* PoolOrSay(const PoolRecipe& recipe);
  engine::Ref<GameManager> followedManager_;
  std::unordered_map<uint32_t, Pool*> bySerial_;        // by recipe
  std::unordered_map<uint32_t, Pool*> byPrefabSerial_;  // by the template's object
};

}  // namespace game
