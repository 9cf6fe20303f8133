/*
 * Switches a copy between parked and in use and tells its listeners about each handover.
 * insidePool is updated before each event, so a leave listener may call Dispose at once and
 * Pool::Reclaim will accept the copy.
 */
#include "game/util/StandardPoolable.h"

#include "game/util/Pool.h"

namespace game {

void StandardPoolable::InitPoolable(Pool* owner, engine::Transform* parent) {
  pool = owner;
  poolParent = parent;
  insidePool = true;
  if (parent) transform().SetParent(parent);
  gameObject().SetActive(false);
}

void StandardPoolable::HandlePoolLeave() {
  insidePool = false;
  gameObject().SetActive(true);
  PoolLeaveEvent.Raise(*this);
}

void StandardPoolable::HandlePoolReturn() {
  engine::Transform* parent = poolParent.Get();
  // Users may have moved the copy under another object meanwhile.
  if (parent && transform().parent() != parent) transform().SetParent(parent);
  gameObject().SetActive(false);
  insidePool = true;
  PoolReturnEvent.Raise(*this);
}

void StandardPoolable::Dispose() {
  if (pool) {
    pool->Reclaim(*this);
  } else {
    engine::Destroy(&gameObject());
  }
}

}  // namespace game
