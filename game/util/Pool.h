// Pool: the pre-made copies of one template. Idle copies wait inactive in a FIFO
// queue under the pool's container; handed-out copies are listed oldest first.
// Every copy the pool made is in exactly one of the two. A pool never makes more
// copies than its cap, and may give each copy it hands out a lifetime.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/util/ContentBounds.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class PoolRecipe;
class StandardPoolable;

class Pool {
 public:
  enum class PoolType {
    Static = 0,   // fixed size: when empty, the oldest handed-out copy is handed out again
    Dynamic = 1,  // grows by one copy whenever it is empty, up to its cap
  };

  // First-in first-out ring of idle copies; it only grows when the pool makes a copy,
  // so handing out and taking back never allocate.
  class Queue {
   public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    // The i-th copy in waiting order (0 = waited longest).
    const engine::Ref<StandardPoolable>& operator[](size_t i) const {
      return ring_[(head_ + i) % ring_.size()];
    }
    void Enqueue(const engine::Ref<StandardPoolable>& poolable);
    engine::Ref<StandardPoolable> Dequeue();

   private:
    std::vector<engine::Ref<StandardPoolable>> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
  };

  // The copies out, oldest first. A copy taken back leaves a hole (skipped at once at the front)
  // that is closed before the list is next read, so taking copies back in any order is constant time.
  class ActiveList {
   public:
    bool empty() const { return size() == 0; }
    size_t size() const { return slots_.size() - front_ - holes_; }
    const engine::Ref<StandardPoolable>& operator[](size_t i) const {
      Compact();
      return slots_[i];
    }
    std::vector<engine::Ref<StandardPoolable>>::const_iterator begin() const {
      Compact();
      return slots_.cbegin();
    }
    std::vector<engine::Ref<StandardPoolable>>::const_iterator end() const {
      Compact();
      return slots_.cend();
    }
    void Add(StandardPoolable& poolable);
    void Remove(StandardPoolable& poolable);
    // The copy out longest that still exists, left in the list; copies destroyed meanwhile are dropped.
    StandardPoolable* Oldest();

   private:
    void Compact() const;
    void TrimFront() const;
    // An empty Ref (serial 0) is a hole; a Ref whose copy was destroyed reads null but is no hole.
    mutable std::vector<engine::Ref<StandardPoolable>> slots_;
    mutable size_t front_ = 0;
    mutable size_t holes_ = 0;
  };

  // A dynamic pool of `copies` copies (at most `cap`) of an object placed in a scene rather than a
  // prefab (a canvas element copied as it is shown), its container a sibling of it; null when the
  // object has no StandardPoolable. Its owner keeps it and makes it when it wakes.
  static std::unique_ptr<Pool> Beside(const engine::Component* original, int copies, int cap);
  // A copy of `original` under `parent`, switched on: from `pool` when there is one, else a new one.
  static engine::GameObject* CopyUnder(Pool* pool, const engine::GameObject& original,
                                       engine::Transform* parent);

  // Builds the container under `managerTransform` and the recipe's starting copies.
  Pool(const PoolRecipe& recipe, engine::Transform& managerTransform);
  // Copies that outlive the pool (handed out and moved elsewhere) forget it, so
  // disposing of them destroys them instead.
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  PoolType poolType = PoolType::Static;
  // Most copies the pool makes; a dynamic pool at its cap takes its oldest copy out back (reset)
  // and hands it out again, and says so once.
  int maxPoolSize = bounds::kMaxPoolSize;
  // Seconds of game time after which a handed-out copy comes back by itself; 0 for never.
  float lifetime = 0;
  engine::Ref<StandardPoolable> poolablePrefab;
  engine::Ref<engine::Transform> poolableParent;
  Queue queue;
  ActiveList actives;

  // A new idle copy of the template, or null when the template is gone or the cap is reached.
  StandardPoolable* CreatePoolable();
  // Makes idle copies until the pool has made `count` (at most its cap). Meant for load time, so
  // that frames only hand copies out.
  void Prewarm(int count);
  int copiesMade() const { return made_; }
  // An active copy; null only when the pool can neither reuse nor make one.
  StandardPoolable* Request();
  // The same, placed in the world before it is switched on (a shot from a muzzle, a hit where it struck).
  StandardPoolable* Request(const engine::Vec3& position, const engine::Quat& rotation);
  // The same, moved under `parent` with its local pose kept (as Instantiate places a copy) before it
  // is switched on: copies shown on a canvas.
  StandardPoolable* Request(engine::Transform& parent);
  void Reclaim(StandardPoolable& poolable);
  void ReclaimAll();

 private:
  struct Placement {
    engine::Transform* parent = nullptr;  // else the pose below
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
  };
  StandardPoolable* Take(const Placement* at);
  StandardPoolable* TakeIdle();
  StandardPoolable* TakeOldestActive();
  StandardPoolable* ReuseOldestActive();
  int made_ = 0;
  bool capReported_ = false;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::Pool::PoolType, "Static", "Dynamic");
