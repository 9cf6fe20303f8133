#include "game/util/Pool.h"

#include <algorithm>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/Logger.h"
#include "game/util/ContentBounds.h"
#include "game/util/PoolRecipe.h"
#include "game/util/StandardPoolable.h"

namespace game {

using engine::Ref;

void Pool::Queue::Enqueue(const Ref<StandardPoolable>& poolable) {
  if (size_ == ring_.size()) {
    // Unroll the ring into a larger one; only happens when the pool has made a new copy.
    std::vector<Ref<StandardPoolable>> grown;
    grown.reserve(ring_.empty() ? 4 : ring_.size() * 2);
    for (size_t i = 0; i < size_; ++i) grown.push_back((*this)[i]);
    grown.resize(grown.capacity());
    ring_ = std::move(grown);
    head_ = 0;
  }
  ring_[(head_ + size_) % ring_.size()] = poolable;
  ++size_;
}

Ref<StandardPoolable> Pool::Queue::Dequeue() {
  if (size_ == 0) return {};
  Ref<StandardPoolable> front = ring_[head_];
  ring_[head_].Reset();
  head_ = (head_ + 1) % ring_.size();
  --size_;
  return front;
}

Pool::Pool(const PoolRecipe& recipe, engine::Transform& managerTransform)
    : poolType(recipe.poolType), poolablePrefab(recipe.poolablePrefab) {
  StandardPoolable* prefab = poolablePrefab.Get();
  if (!prefab) engine::LogError("Pool: a pool recipe has no poolable template; that pool stays empty");
  std::string parentName = prefab ? prefab->name() : std::string();
  parentName += "_Parent";
  poolableParent = &engine::GameObject::Create(std::move(parentName), &managerTransform)->transform();
  // Content past the bound is refused at load, so only code can ask for more; it gets the bound.
  ENGINE_ASSERT(recipe.startingPoolSize <= bounds::kMaxPoolSize,
                "a pool recipe asks for more copies than the bound");
  const int startingSize = std::clamp(recipe.startingPoolSize, 0, bounds::kMaxPoolSize);
  actives.reserve(static_cast<size_t>(startingSize));
  for (int i = 0; i < startingSize; ++i)
    if (StandardPoolable* copy = CreatePoolable()) queue.Enqueue(copy);
}

Pool::~Pool() {
  for (size_t i = 0; i < queue.size(); ++i)
    if (StandardPoolable* p = queue[i].Get()) p->pool = nullptr;
  for (const Ref<StandardPoolable>& r : actives)
    if (StandardPoolable* p = r.Get()) p->pool = nullptr;
}

StandardPoolable* Pool::CreatePoolable() {
  StandardPoolable* prefab = poolablePrefab.Get();
  engine::Transform* parent = poolableParent.Get();
  if (!prefab || !parent) return nullptr;
  StandardPoolable* copy = engine::Instantiate(*prefab, parent);
  if (!copy) return nullptr;
  copy->InitPoolable(this, parent);
  return copy;
}

StandardPoolable* Pool::TakeIdle() {
  while (!queue.empty())
    if (StandardPoolable* p = queue.Dequeue().Get()) return p;
  return nullptr;
}

StandardPoolable* Pool::TakeOldestActive() {
  while (!actives.empty()) {
    StandardPoolable* p = actives.front().Get();
    actives.erase(actives.begin());
    if (p) return p;
  }
  return nullptr;
}

StandardPoolable* Pool::Request() {
  StandardPoolable* poolable = TakeIdle();
  if (!poolable) {
    const engine::Transform* parent = poolableParent.Get();
    Logger::Log(std::string("No more inactive objects inside pool with parent: ") +
                    (parent ? parent->name() : "") + ". Pool type: " + engine::EnumName(poolType),
                Logger::LogLevel::Warning);
    poolable = poolType == PoolType::Dynamic ? CreatePoolable() : TakeOldestActive();
    if (!poolable) return nullptr;
  }
  // Listed before the leave handlers run, so one of them may hand it straight back.
  actives.push_back(poolable);
  poolable->HandlePoolLeave();
  return poolable;
}

void Pool::Reclaim(StandardPoolable& poolable) {
  if (poolable.insidePool) return;
  auto it = std::find(actives.begin(), actives.end(), &poolable);
  if (it != actives.end()) actives.erase(it);
  queue.Enqueue(&poolable);
  poolable.HandlePoolReturn();
}

void Pool::ReclaimAll() {
  while (!actives.empty()) {
    StandardPoolable* p = actives.front().Get();
    if (!p || p->insidePool) {
      actives.erase(actives.begin());
      continue;
    }
    Reclaim(*p);
  }
}

}  // namespace game
