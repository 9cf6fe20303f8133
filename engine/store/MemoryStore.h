// A store that keeps everything in memory, for tests: Save only marks the cache clean and is counted,
// so a test can see when and how often the game saves. A value set aside (Reject) has no table to go to
// here: it reads as absent, and the save forgets it.
#pragma once

#include "engine/store/KeyValueStore.h"

namespace engine {

class MemoryStore : public KeyValueStore {
 public:
  MemoryStore() = default;

  void Save() override;
  void Checkpoint() override;

  // Every call counts, dirty or not; a Checkpoint is counted apart, not as a Save.
  int SaveCount() const { return save_count_; }
  int CheckpointCount() const { return checkpoint_count_; }

 private:
  int save_count_ = 0;
  int checkpoint_count_ = 0;
};

}  // namespace engine
