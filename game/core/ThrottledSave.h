// ThrottledSave: keeps one owner's state in the store without writing it on every change. A change
// marks it dirty; Tick writes it at most once per interval of game time; what is still waiting is
// written when the app pauses or quits and when the owner is switched off or destroyed, whose
// handlers forward here. The write itself is the owner's.
#pragma once

#include <functional>

namespace game {

class ThrottledSave {
 public:
  // No throttled write sooner than this after the last one, in seconds of game time.
  static constexpr float kInterval = 0.25f;

  // `write` puts the owner's state into the store; it is called with the owner alive, never stored
  // elsewhere, so it may capture the owner.
  explicit ThrottledSave(std::function<void()> write, float interval = kInterval);

  void MarkDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }

  // Once a frame, late in it: writes when dirty and the interval since the last throttled write is up.
  void Tick();
  // Writes now when dirty, whatever the throttle.
  void Flush();
  // Writes now, dirty or not, whatever the throttle: for a write that must go into this frame's save
  // beside another owner's.
  void WriteNow();

  // The owner's lifecycle handlers, forwarded. The engine makes the store durable right after the
  // pause and quit handlers, so a change still waiting for its slot is written there.
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();
  // A switched-off owner gets no frames to write in; at teardown the store may be gone already,
  // and then there is nothing left to write to.
  void OnDisable();
  void OnDestroy();

 private:
  std::function<void()> write_;
  float interval_;
  // Game time from which the next throttled write may go.
  float nextSlot_ = 0;
  bool dirty_ = false;
};

}  // namespace game
