// StandardPoolable: the component on every pooled copy. It knows its pool, goes
// back to the pool's container when returned, and tells listeners when it leaves
// and returns. A copy placed in a scene by hand has no pool and is destroyed on Dispose.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace game {

class Pool;

class StandardPoolable : public engine::Component {
  ENGINE_COMPONENT(StandardPoolable)

 public:
  bool insidePool = false;
  // The owning pool; cleared by the pool when it goes, so a stray copy never points at it.
  Pool* pool = nullptr;
  engine::Ref<engine::Transform> poolParent;

  engine::Event<StandardPoolable&> PoolLeaveEvent;
  engine::Event<StandardPoolable&> PoolReturnEvent;

  // Called by the pool on a fresh copy: remembers the pool and parks the copy idle in `parent`.
  void InitPoolable(Pool* owner, engine::Transform* parent);
  // Handed out: active again, then the leave listeners run.
  virtual void HandlePoolLeave();
  // Taken back: under the container again, inactive, then the return listeners run.
  virtual void HandlePoolReturn();
  // How a user gives a copy back.
  void Dispose();
};

}  // namespace game
