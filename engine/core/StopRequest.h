// A request from outside the game to end the program (SIGTERM, SIGINT). The frame loops end at the next
// frame and a content load gives up between two objects, so the run saves its progress and quits.
#pragma once

#include <atomic>

namespace engine {

namespace stop_detail {
inline std::atomic<int> signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
}  // namespace stop_detail

// The signal that asked the program to end; 0 while none has. One relaxed load: cheap per object.
inline int StopSignal() {
  return stop_detail::signal.load(std::memory_order_relaxed);
}
inline bool StopRequested() {
  return StopSignal() != 0;
}
// Async-signal-safe (a lock-free exchange). Returns the signal of an earlier request, 0 if none.
inline int RequestStop(int signal) {
  return stop_detail::signal.exchange(signal);
}
// For tests that ask for a stop in-process.
inline void ClearStopRequest() {
  stop_detail::signal.store(0);
}

}  // namespace engine
