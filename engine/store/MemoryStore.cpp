/*
 * Accepts pending changes at once, since there is no storage write to fail.
 */
#include "engine/store/MemoryStore.h"

namespace engine {

void MemoryStore::Save() {
  ++save_count_;
  MarkSaved();
}

void MemoryStore::Checkpoint() {
  ++checkpoint_count_;
  MarkSaved();
}

}  // namespace engine
