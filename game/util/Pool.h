// Pool: the pre-made copies of one template. Idle copies wait inactive in a FIFO
// queue under the pool's container; handed-out copies are listed oldest first.
// Every copy the pool made is in exactly one of the two.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace engine {
class Transform;
}

namespace game {

class PoolRecipe;
class StandardPoolable;

class Pool {
 public:
  enum class PoolType {
    Static = 0,   // fixed size: when empty, the oldest handed-out copy is handed out again
    Dynamic = 1,  // grows by one copy whenever it is empty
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

  // Builds the container under `managerTransform` and the recipe's starting copies.
  Pool(const PoolRecipe& recipe, engine::Transform& managerTransform);
  // Copies that outlive the pool (handed out and moved elsewhere) forget it, so
  // disposing of them destroys them instead.
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  PoolType poolType = PoolType::Static;
  engine::Ref<StandardPoolable> poolablePrefab;
  engine::Ref<engine::Transform> poolableParent;
  Queue queue;
  std::vector<engine::Ref<StandardPoolable>> actives;

  // A new idle copy of the template, or null when the template is gone.
  StandardPoolable* CreatePoolable();
  // An active copy; null only when the pool can neither reuse nor make one.
  StandardPoolable* Request();
  void Reclaim(StandardPoolable& poolable);
  void ReclaimAll();

 private:
  StandardPoolable* TakeIdle();
  StandardPoolable* TakeOldestActive();
};

}  // namespace game

ENGINE_ENUM_NAMES(game::Pool::PoolType, "Static", "Dynamic");
