// Timed routines on C++20 coroutines, hosted by a component and ended with it,
// and delayed calls by name. Both are resumed once per frame, after Update.
#pragma once

#include <coroutine>
#include <exception>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class RoutineScheduler;

// The coroutine type. A function returning Routine may co_await the waits below.
class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    uint32_t entry = 0;  // slot in the scheduler while running
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_{};
};

// A handle to a started routine; stale once it ended or was stopped.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t serial = 0;
  explicit operator bool() const { return serial != 0; }
};

enum class WaitKind : uint8_t { None, Seconds, Realtime, Frames, Until, Routine };

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double until = 0;       // seconds on the game or unscaled clock
  uint64_t frame = 0;     // first frame it may resume in
  std::function<bool()> predicate;
  RoutineHandle other;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits on game time (stands still while time scale is 0).
detail::WaitAwaiter WaitSeconds(float seconds);
// Waits on unscaled time.
detail::WaitAwaiter WaitRealtime(float seconds);
// Resumes in the next frame's routine phase.
detail::WaitAwaiter NextFrame();
// Resumes exactly `n` frames later (n >= 1).
detail::WaitAwaiter WaitFrames(int n);
// Resumes in the first frame (after this one) in which `predicate` is true.
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);
detail::WaitAwaiter WaitWhile(std::function<bool()> predicate);
// Resumes once another routine has ended (at once the next frame if it is not running).
detail::WaitAwaiter WaitRoutine(RoutineHandle other);

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `routine` synchronously to its first wait. Returns a null handle if it
  // finished without waiting or the host is not alive.
  RoutineHandle Start(Component* host, Routine routine);
  void Stop(RoutineHandle h);
  void StopAll(const Component* host);
  bool IsRunning(RoutineHandle h) const;

  // Delayed calls by name (scaled game time); `repeat` > 0 repeats every `repeat` seconds.
  void Invoke(Component* host, std::string_view name, float delay, float repeat, std::function<void()> fn);
  void CancelInvoke(const Component* host, std::string_view name);
  void CancelInvokes(const Component* host);
  bool IsInvoking(const Component* host, std::string_view name) const;

  // One frame's routine phase.
  void Tick(double gameTime, double unscaledTime, uint64_t frame);
  // Totals over all hosts; per host see Component::RunningRoutineCount and PendingInvokeCount.
  size_t RunningCount() const { return running_; }
  size_t PendingInvokeCount() const { return pendingInvokes_; }
  void Clear();

  // Used by the awaiters.
  void SetWait(uint32_t entry, WaitRequest&& request);

 private:
  struct Entry {
    std::coroutine_handle<Routine::promise_type> handle;
    RefBase host;
    Component* hostPtr = nullptr;
    uint32_t serial = 0;
    WaitRequest wait;
    uint64_t suspendFrame = 0;
    bool running = false;
    bool cancelled = false;
  };
  struct Delayed {
    RefBase host;
    Component* hostPtr = nullptr;
    std::string name;
    double due = 0;
    float repeat = 0;
    std::function<void()> fn;
    bool cancelled = false;
  };
  void Resume(uint32_t index);
  void Finish(uint32_t index);
  void DropInvoke(Delayed& d);
  bool Ready(const Entry& e, double gameTime, double unscaledTime, uint64_t frame) const;

  std::vector<Entry> entries_;  // slots; order of `order_` gives start order
  std::vector<uint32_t> order_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Delayed> delayed_;
  uint32_t nextSerial_ = 1;
  size_t running_ = 0;
  size_t pendingInvokes_ = 0;
  double gameTime_ = 0, unscaledTime_ = 0;
  uint64_t frame_ = 0;
  bool ticking_ = false;
  friend struct detail::WaitAwaiter;
};

}  // namespace engine
