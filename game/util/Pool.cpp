/*
 * Hands out copies of a template and takes them back, making new ones only when no idle copy is
 * left. The Request overloads meet in Take, which draws from the idle queue, else grows or
 * recycles by pool type, then places the copy, lists it as active and calls HandlePoolLeave.
 * Reclaim goes the other way: off the active list, into the queue, then HandlePoolReturn. A copy's
 * activeSlot_ ties it to its place in the active list, and made_ is held against the cap.
 */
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
    // Copied in waiting order: in a full ring of 4 with head_ at 3, slots 3, 0, 1, 2 become 0 to 3
    // and the new copy goes to 4.
    for (size_t i = 0; i < size_; ++i) grown.push_back((*this)[i]);
    // reserve may give more room than asked for; all of it becomes slots.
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

void Pool::ActiveList::Add(StandardPoolable& poolable) {
  // Compacting only when over half the slots are dead keeps adding cheap on average: of 8 slots
  // with 5 dead, the 3 kept move down and the new copy takes slot 3.
  if (front_ + holes_ > slots_.size() / 2) Compact();
  poolable.activeSlot_ = slots_.size();
  slots_.emplace_back(&poolable);
}

void Pool::ActiveList::Remove(StandardPoolable& poolable) {
  const size_t i = poolable.activeSlot_;
  // The slot number may be stale, so the slot must also point back at this copy; otherwise nothing
  // is removed.
  if (i < front_ || i >= slots_.size() || slots_[i].Get() != &poolable) return;
  slots_[i].Reset();
  ++holes_;
  TrimFront();
}

// Leading holes move from holes_ into front_, so size(), which subtracts both, stays the same.
void Pool::ActiveList::TrimFront() const {
  while (front_ < slots_.size() && slots_[front_].serial() == 0) {
    ++front_;
    --holes_;
  }
  if (front_ == slots_.size()) {
    slots_.clear();
    front_ = 0;
    holes_ = 0;
  }
}

void Pool::ActiveList::Compact() const {
  if (front_ == 0 && holes_ == 0) return;
  size_t kept = 0;
  for (size_t i = front_; i < slots_.size(); ++i) {
    if (slots_[i].serial() == 0) continue;
    // Without the new slot number a later Remove would miss this copy.
    if (StandardPoolable* p = slots_[i].Get()) p->activeSlot_ = kept;
    slots_[kept++] = slots_[i];
  }
  slots_.resize(kept);
  front_ = 0;
  holes_ = 0;
}

StandardPoolable* Pool::ActiveList::Oldest() {
  while (front_ < slots_.size()) {
    if (StandardPoolable* p = slots_[front_].Get()) return p;
    if (slots_[front_].serial() != 0) {  // destroyed while out: its place goes too
      // Made a hole so that TrimFront can step over it; otherwise this loop would never advance.
      slots_[front_].Reset();
      ++holes_;
    }
    TrimFront();
  }
  return nullptr;
}

std::unique_ptr<Pool> Pool::Beside(const engine::Component* original, int copies, int cap) {
  auto* poolable = original ? original->GetComponent<StandardPoolable>() : nullptr;
  engine::Transform* parent = original ? original->transform().parent() : nullptr;
  // An object without a parent also gives null, as the container needs a place to hang.
  if (!poolable || !parent) return nullptr;
  PoolRecipe recipe;
  recipe.poolablePrefab = poolable;
  recipe.startingPoolSize = copies;
  recipe.maxPoolSize = cap;
  recipe.poolType = PoolType::Dynamic;
  return std::make_unique<Pool>(recipe, *parent);
}

engine::GameObject* Pool::CopyUnder(Pool* pool, const engine::GameObject& original,
                                    engine::Transform* parent) {
  // Without a pool or parent, or when the pool gives nothing, a plain copy is made that the pool
  // neither counts nor lists.
  if (pool && parent)
    if (StandardPoolable* copy = pool->Request(*parent)) return &copy->gameObject();
  engine::GameObject* copy = engine::Instantiate(original, parent);
  copy->SetActive(true);
  return copy;
}

Pool::Pool(const PoolRecipe& recipe, engine::Transform& managerTransform)
    : poolType(recipe.poolType),
      maxPoolSize(std::clamp(recipe.maxPoolSize, 1, bounds::kMaxPoolSize)),
      lifetime(std::max(recipe.lifetime, 0.0f)),
      poolablePrefab(recipe.poolablePrefab) {
  StandardPoolable* prefab = poolablePrefab.Get();
  if (!prefab) engine::LogError("Pool: a pool recipe has no poolable template; that pool stays empty");
  std::string parentName = prefab ? prefab->name() : std::string();
  parentName += "_Parent";
  poolableParent = &engine::GameObject::Create(std::move(parentName), &managerTransform)->transform();
  // Content past the bound is refused at load, so only code can ask for more; it gets the bound.
  ENGINE_ASSERT(recipe.startingPoolSize <= bounds::kMaxPoolSize,
                "a pool recipe asks for more copies than the bound");
  // Comes after the container is set, since CreatePoolable gives null without one.
  Prewarm(recipe.startingPoolSize);
}

Pool::~Pool() {
  for (size_t i = 0; i < queue.size(); ++i)
    if (StandardPoolable* p = queue[i].Get()) p->pool = nullptr;
  for (const Ref<StandardPoolable>& r : actives)
    if (StandardPoolable* p = r.Get()) p->pool = nullptr;
}

// The caller must queue or list the copy. made_ never goes down, so a copy destroyed later still
// counts toward the cap.
StandardPoolable* Pool::CreatePoolable() {
  StandardPoolable* prefab = poolablePrefab.Get();
  engine::Transform* parent = poolableParent.Get();
  if (!prefab || !parent || made_ >= maxPoolSize) return nullptr;
  // Instantiate's copy, woken only once it knows its pool, so its Awake can tell it is pooled.
  engine::Engine& e = engine::Engine::Current();
  engine::GameObject* made = e.CopyTree(prefab->gameObject(), parent, false);
  StandardPoolable* copy = made ? made->GetComponent<StandardPoolable>() : nullptr;
  if (!copy) return nullptr;
  ++made_;
  copy->pool = this;
  copy->poolParent = parent;
  if (!e.suppressActivation()) e.ActivateTree(*made);
  copy->InitPoolable(this, parent);
  return copy;
}

void Pool::Prewarm(int count) {
  // A total, not an addition: with 3 copies made, a count of 5 makes 2 more.
  const int target = std::clamp(count, 0, maxPoolSize);
  while (made_ < target) {
    StandardPoolable* copy = CreatePoolable();
    // made_ has not risen, so trying again could loop forever.
    if (!copy) return;
    queue.Enqueue(copy);
  }
}

StandardPoolable* Pool::TakeIdle() {
  // References to copies destroyed while idle are dropped on the way.
  while (!queue.empty())
    if (StandardPoolable* p = queue.Dequeue().Get()) return p;
  return nullptr;
}

// The static pool's way: the copy skips Reclaim and HandlePoolReturn, and Take lists it again as
// the newest.
StandardPoolable* Pool::TakeOldestActive() {
  StandardPoolable* p = actives.Oldest();
  if (p) actives.Remove(*p);
  return p;
}

StandardPoolable* Pool::ReuseOldestActive() {
  StandardPoolable* oldest = actives.Oldest();
  if (!oldest) return nullptr;
  if (!capReported_) {
    capReported_ = true;
    const engine::Transform* parent = poolableParent.Get();
    engine::LogWarning("Pool '" + (parent ? parent->name() : std::string()) + "' reached its cap of " +
                       std::to_string(maxPoolSize) +
                       " copies: from now on its oldest copy out is taken back and handed out again");
  }
  // Unlike in TakeOldestActive, the copy goes through HandlePoolReturn first. Take found the queue
  // empty, so this copy is next in line.
  Reclaim(*oldest);
  return TakeIdle();
}

StandardPoolable* Pool::Request() {
  return Take(nullptr);
}

StandardPoolable* Pool::Request(const engine::Vec3& position, const engine::Quat& rotation) {
  const Placement at{nullptr, position, rotation};
  return Take(&at);
}

StandardPoolable* Pool::Request(engine::Transform& parent) {
  Placement at;
  at.parent = &parent;
  return Take(&at);
}

StandardPoolable* Pool::Take(const Placement* at) {
  StandardPoolable* poolable = TakeIdle();
  if (!poolable) {
    const engine::Transform* parent = poolableParent.Get();
    Logger::Log(std::string("No more inactive objects inside pool with parent: ") +
                    (parent ? parent->name() : "") + ". Pool type: " + engine::EnumName(poolType),
                Logger::LogLevel::Warning);
    if (poolType == PoolType::Static) {
      poolable = TakeOldestActive();
    } else {
      poolable = made_ < maxPoolSize ? CreatePoolable() : ReuseOldestActive();
    }
    if (!poolable) return nullptr;
  }
  if (at && at->parent) {
    poolable->transform().SetParent(at->parent, false);
  } else if (at) {
    poolable->transform().SetPositionAndRotation(at->position, at->rotation);
  }
  // Listed before the leave handlers run, so one of them may hand it straight back.
  actives.Add(*poolable);
  // The timer is for this handing out only. From life 4 the check expects 5; a copy returned and
  // handed out again by a leave handler would be past that and gets no second timer here.
  const uint32_t life = poolable->life() + 1;
  poolable->HandlePoolLeave();
  if (lifetime > 0 && !poolable->insidePool && poolable->life() == life) poolable->ReturnAfter(lifetime);
  return poolable;
}

void Pool::Reclaim(StandardPoolable& poolable) {
  // A second return does nothing; queued twice, one copy could go to two holders.
  if (poolable.insidePool) return;
  actives.Remove(poolable);
  queue.Enqueue(&poolable);
  poolable.HandlePoolReturn();
}

void Pool::ReclaimAll() {
  // Asks for the oldest afresh each round, because Reclaim changes the list and handlers may too.
  while (StandardPoolable* p = actives.Oldest()) {
    // Reclaim ignores such a copy, so it must leave the list here or the loop would meet it
    // forever.
    if (p->insidePool) {
      actives.Remove(*p);
      continue;
    }
    Reclaim(*p);
  }
}

}  // namespace game
