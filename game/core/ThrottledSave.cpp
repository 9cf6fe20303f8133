/*
 * Holds back an owner's writes: changes only set a flag, and Tick or one of the flushing handlers
 * turns that flag into one call of the owner's function.
 */
#include "game/core/ThrottledSave.h"

#include <utility>

#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"

namespace game {

ThrottledSave::ThrottledSave(std::function<void()> write, float interval)
    : write_(std::move(write)), interval_(interval) {}

void ThrottledSave::Tick() {
  const float now = engine::Time::time();
  if (!dirty_ || now < nextSlot_) return;
  // With an interval of 0.25, a write at 10.0 makes a change at 10.1 wait until 10.25.
  nextSlot_ = now + interval_;
  WriteNow();
}

void ThrottledSave::Flush() {
  if (dirty_) WriteNow();
}

void ThrottledSave::WriteNow() {
  dirty_ = false;
  write_();
}

void ThrottledSave::OnApplicationPause(bool paused) {
  if (paused) Flush();
}

void ThrottledSave::OnApplicationQuit() {
  Flush();
}

void ThrottledSave::OnDisable() {
  if (engine::Prefs::Bound()) Flush();
}

void ThrottledSave::OnDestroy() {
  if (engine::Prefs::Bound()) Flush();
}

}  // namespace game
