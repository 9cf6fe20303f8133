/*
 * Builds one pool per distinct recipe when the manager wakes, then answers requests by looking the
 * pool up by serial. The pools vector owns the Pool objects, while both maps hold plain pointers
 * to them, so the three are filled together and emptied together. A persistent manager also
 * subscribes to the current GameManager and moves that subscription whenever a new one registers,
 * which is how its copies come home before a level change.
 */
#include "game/util/PoolingManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"
#include "game/util/ContentBounds.h"

namespace game {

void PoolingManager::Awake() {
  Register();
  // A stray manager leaves before building anything, so its maps stay empty and every lookup on it
  // gives null.
  if (IsStray()) return;
  if (persistent) {
    transform().SetParent(nullptr);
    engine::SceneManager::DontDestroyOnLoad(&gameObject());
  }
  for (const engine::Ref<PoolRecipe>& ref : poolRecipes) {
    const PoolRecipe* recipe = ref.Get();
    if (!recipe) {
      engine::LogError("PoolingManager '" + name() +
                       "': an entry of poolRecipes is missing; it gets no pool");
      continue;
    }
    // The map is filled as the loop runs, so a second listing of a recipe finds the pool made for
    // the first.
    if (GetPool(*recipe)) {
      engine::LogError("PoolingManager '" + name() + "': recipe '" + recipe->path() +
                       "' is listed twice; it keeps its first pool");
      continue;
    }
    pools.push_back({recipe->Serial(), std::make_unique<Pool>(*recipe, transform())});
    bySerial_.emplace(recipe->Serial(), pools.back().pool.get());
    // Two recipes may share one template: emplace keeps the first entry, so PoolFor answers with
    // the pool of the recipe listed earlier.
    if (const StandardPoolable* prefab = recipe->poolablePrefab.Get())
      byPrefabSerial_.emplace(prefab->gameObject().Serial(), pools.back().pool.get());
  }
}

void PoolingManager::Start() {
  if (!persistent) return;
  FollowGameManager();
  // Every later stage brings its own GameManager: follow each as soon as it registers.
  GameManager::CreatedEvent.Add(this, [this](GameManager&) { FollowGameManager(); });
}

void PoolingManager::FollowGameManager() {
  // Unsubscribing first means that following the same GameManager twice still leaves a single
  // subscription. The Ref reads null if the old one is already gone.
  if (GameManager* old = followedManager_.Get())
    old->LevelAboutToChangeEvent.Remove(this, &PoolingManager::ReclaimAllPools);
  followedManager_ = GameManager::instance;
  if (GameManager* gm = followedManager_.Get())
    gm->LevelAboutToChangeEvent.Add(this, &PoolingManager::ReclaimAllPools);
}

void PoolingManager::OnDestroy() {
  // The handler captures this manager, so it must be gone before the manager is.
  GameManager::CreatedEvent.RemoveAll(this);
  if (GameManager* gm = followedManager_.Get())
    gm->LevelAboutToChangeEvent.Remove(this, &PoolingManager::ReclaimAllPools);
  followedManager_ = nullptr;
  bySerial_.clear();
  byPrefabSerial_.clear();
  pools.clear();
}

Pool* PoolingManager::GetPool(const PoolRecipe& recipe) const {
  auto it = bySerial_.find(recipe.Serial());
  return it == bySerial_.end() ? nullptr : it->second;
}

Pool* PoolingManager::PoolFor(const engine::GameObject& prefab) {
  const PoolingManager* pm = instance.Get();
  if (!pm) return nullptr;
  auto it = pm->byPrefabSerial_.find(prefab.Serial());
  return it == pm->byPrefabSerial_.end() ? nullptr : it->second;
}

Pool* PoolingManager::PoolOrSay(const PoolRecipe& recipe) {
  Pool* pool = GetPool(recipe);
  if (!pool) engine::LogError("PoolingManager '" + name() + "': no pool for recipe '" + recipe.path() + "'");
  return pool;
}

StandardPoolable* PoolingManager::Request(const PoolRecipe& recipe) {
  Pool* pool = PoolOrSay(recipe);
  return pool ? pool->Request() : nullptr;
}

StandardPoolable* PoolingManager::Request(const PoolRecipe& recipe, const engine::Vec3& position,
                                          const engine::Quat& rotation) {
  Pool* pool = PoolOrSay(recipe);
  return pool ? pool->Request(position, rotation) : nullptr;
}

// Unlike Request, an unknown recipe is passed over without a log entry.
void PoolingManager::ReclaimPool(const PoolRecipe& recipe) {
  if (Pool* pool = GetPool(recipe)) pool->ReclaimAll();
}

void PoolingManager::ReclaimAllPools() {
  for (PoolEntry& entry : pools) entry.pool->ReclaimAll();
}

void PoolingManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // The pools are built from their recipes when the manager wakes: an oversized recipe is refused
  // here, before a single copy is made.
  for (size_t i = 0; i < poolRecipes.size(); ++i) {
    const PoolRecipe* recipe = poolRecipes[i].Get();
    if (!recipe) continue;
    std::vector<engine::FieldProblem> own;
    bounds::Count(own, "startingPoolSize", recipe->startingPoolSize, 0, bounds::kMaxPoolSize);
    // The lower limit follows the starting size: 5 requires a maximum of at least 5, and 0 still
    // requires 1. Clamping keeps that limit within kMaxPoolSize even when the starting size itself
    // is out of range.
    bounds::Count(own, "maxPoolSize", recipe->maxPoolSize,
                  std::clamp(recipe->startingPoolSize, 1, bounds::kMaxPoolSize), bounds::kMaxPoolSize);
    bounds::Seconds(own, "lifetime", recipe->lifetime, false);
    for (const engine::FieldProblem& p : own)
      problems.push_back(
          {"poolRecipes[" + std::to_string(i) + "]", recipe->path() + ": " + p.field + " " + p.why});
  }
}

}  // namespace game
