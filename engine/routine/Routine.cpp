/*
 * Runs coroutines and delayed calls step by step, once per frame. A co_await builds a WaitRequest,
 * await_suspend stores it in the routine's slot and control falls back to Resume; Tick later asks
 * Ready about the routines in start order and resumes those whose wait is over. Slots are reused,
 * so a RoutineHandle pairs the index with a serial that tells an ended routine from its successor.
 * The code being run may start, stop or cancel others, so during Tick removals are marked and
 * swept afterwards.
 */
#include "engine/routine/Routine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) {
  Routine::promise_type& p = h.promise();
  p.scheduler->SetWait(p.entry, std::move(request));
}
}  // namespace detail

detail::WaitAwaiter WaitSeconds(float seconds) {
  WaitRequest r;
  r.kind = WaitKind::Seconds;
  r.until = Time::timeAsDouble() + std::max(0.0f, seconds);
  return {std::move(r)};
}

detail::WaitAwaiter WaitRealtime(float seconds) {
  WaitRequest r;
  r.kind = WaitKind::Realtime;
  r.until = static_cast<double>(Time::State().unscaledTime) + std::max(0.0f, seconds);
  return {std::move(r)};
}

detail::WaitAwaiter NextFrame() { return WaitFrames(1); }

detail::WaitAwaiter WaitFrames(int n) {
  WaitRequest r;
  r.kind = WaitKind::Frames;
  r.frame = Time::frameCount() + static_cast<uint64_t>(std::max(1, n));
  return {std::move(r)};
}

detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  WaitRequest r;
  r.kind = WaitKind::Until;
  r.predicate = std::move(predicate);
  return {std::move(r)};
}

detail::WaitAwaiter WaitWhile(std::function<bool()> predicate) {
  return WaitUntil([p = std::move(predicate)] { return !p(); });
}

detail::WaitAwaiter WaitRoutine(RoutineHandle other) {
  WaitRequest r;
  r.kind = WaitKind::Routine;
  r.other = other;
  return {std::move(r)};
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
  for (Entry& e : entries_)
    if (e.handle && !e.running) {
      e.handle.destroy();
      e.handle = {};
    }
  entries_.clear();
  order_.clear();
  freeSlots_.clear();
  delayed_.clear();
  running_ = 0;
  pendingInvokes_ = 0;
}

RoutineHandle RoutineScheduler::Start(Component* host, Routine routine) {
  // From here the coroutine frame belongs to the scheduler, so each way out must destroy it or
  // leave it in a slot.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!host || !host->gameObject().activeInHierarchy()) {
    // Like the engine we model: a routine cannot start on an inactive object.
    h.destroy();
    return {};
  }
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[index];
  e = Entry{};
  e.handle = h;
  e.host.Set(host);
  e.hostPtr = host;
  e.serial = nextSerial_++;
  h.promise().scheduler = this;
  h.promise().entry = index;
  order_.push_back(index);
  ++running_;
  ++host->routineCount_;
  // Made before Resume, since the first step may end the routine or grow entries_ and leave e
  // dangling.
  RoutineHandle handle{index, e.serial};
  Resume(index);
  return IsRunning(handle) ? handle : RoutineHandle{};
}

void RoutineScheduler::SetWait(uint32_t entry, WaitRequest&& request) {
  Entry& e = entries_[entry];
  e.wait = std::move(request);
  e.suspendFrame = Time::frameCount();
}

void RoutineScheduler::Resume(uint32_t index) {
  // The coroutine may start others and grow `entries_`: never hold a reference across resume().
  entries_[index].running = true;
  Routine::Handle h = entries_[index].handle;
  h.resume();
  Entry& e = entries_[index];
  e.running = false;
  if (h.done() || e.cancelled) Finish(index);
}

void RoutineScheduler::Finish(uint32_t index) {
  Entry& e = entries_[index];
  if (!e.handle) return;
  // A routine stopped from within its own run cannot have its frame destroyed under it. The flag
  // makes IsRunning answer false at once, and Resume calls Finish again when control is back.
  if (e.running) {
    e.cancelled = true;  // destroyed when it next suspends
    return;
  }
  Routine::Handle h = e.handle;
  // A destroyed host's count went with it.
  if (e.host.Alive()) --e.hostPtr->routineCount_;
  // The slot is emptied before destroy because destructors of the routine's locals may call back
  // in; they then find it ended.
  e.handle = {};
  e.serial = 0;
  e.hostPtr = nullptr;
  --running_;
  h.destroy();
  // During a tick the slot is still listed in order_, so it is not offered for reuse until the
  // sweep; a new routine in it would otherwise be listed twice.
  if (!ticking_) {
    order_.erase(std::remove(order_.begin(), order_.end(), index), order_.end());
    freeSlots_.push_back(index);
  }
}

void RoutineScheduler::Stop(RoutineHandle h) {
  if (!IsRunning(h)) return;
  Finish(h.index);
}

void RoutineScheduler::StopAll(const Component* host) {
  if (running_ == 0 || !host) return;
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].handle && entries_[i].hostPtr == host) Finish(i);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  return h.serial != 0 && h.index < entries_.size() && entries_[h.index].serial == h.serial &&
         entries_[h.index].handle && !entries_[h.index].cancelled;
}

bool RoutineScheduler::Ready(const Entry& e, double gameTime, double unscaledTime, uint64_t frame) const {
  if (frame <= e.suspendFrame) return false;  // every wait lasts at least into the next frame
  switch (e.wait.kind) {
    case WaitKind::None:
      return true;
    case WaitKind::Seconds:
      // The small margin absorbs rounding, so a wait does not slip a whole frame when the two
      // doubles differ in their last digits.
      return gameTime >= e.wait.until - 1e-9;
    case WaitKind::Realtime:
      return unscaledTime >= e.wait.until - 1e-9;
    case WaitKind::Frames:
      return frame >= e.wait.frame;
    case WaitKind::Until:
      return e.wait.predicate && e.wait.predicate();
    case WaitKind::Routine:
      // A null or stale handle counts as ended. A routine that ends earlier in this tick's order
      // releases its waiter in the same tick.
      return !IsRunning(e.wait.other);
  }
  return true;
}

void RoutineScheduler::Tick(double gameTime, double unscaledTime, uint64_t frame) {
  gameTime_ = gameTime;
  unscaledTime_ = unscaledTime;
  frame_ = frame;
  ticking_ = true;
  // Routines started during the tick have already run to their first wait, so they are left for
  // the next one.
  const size_t n = order_.size();
  for (size_t k = 0; k < n; ++k) {
    uint32_t index = order_[k];
    Entry& e = entries_[index];
    if (!e.handle || e.running || e.cancelled) continue;
    if (!e.host.Alive()) {
      Finish(index);
      continue;
    }
    if (!Ready(e, gameTime, unscaledTime, frame)) continue;
    Resume(index);
  }
  ticking_ = false;
  // Sweep slots of routines that ended during the tick.
  size_t w = 0;
  for (size_t k = 0; k < order_.size(); ++k) {
    uint32_t index = order_[k];
    if (entries_[index].handle) {
      order_[w++] = index;
    } else {
      freeSlots_.push_back(index);
    }
  }
  order_.resize(w);

  // Delayed calls; one added by a call waits for its due time like any other.
  const size_t m = delayed_.size();
  // The second test covers a call that empties the list through Clear.
  for (size_t k = 0; k < m && k < delayed_.size(); ++k) {
    Delayed& d = delayed_[k];
    if (d.cancelled) continue;
    if (!d.host.Alive()) {
      DropInvoke(d);
      continue;
    }
    if (gameTime < d.due - 1e-9) continue;
    // A copy: the call may add delayed calls and move the list, or end its own host and entry.
    std::function<void()> fn = d.fn;
    if (d.repeat > 0) {
      // Counted from the due time and not from now, so repeats do not drift. With a repeat of 0.5
      // and a due time of 1.0, a tick at 1.7 moves it to 1.5 and the next tick calls again: late
      // repeats are made up one per tick.
      d.due += d.repeat;
    } else {
      DropInvoke(d);
    }
    fn();
  }
  std::erase_if(delayed_, [](const Delayed& d) { return d.cancelled; });
}

void RoutineScheduler::Invoke(Component* host, std::string_view name, float delay, float repeat,
                              std::function<void()> fn) {
  Delayed d;
  d.host.Set(host);
  d.hostPtr = host;
  d.name = std::string(name);
  d.due = Time::timeAsDouble() + std::max(0.0f, delay);
  d.repeat = repeat;
  d.fn = std::move(fn);
  delayed_.push_back(std::move(d));
  ++pendingInvokes_;
  if (host) ++host->invokeCount_;
}

void RoutineScheduler::DropInvoke(Delayed& d) {
  // Cancelling twice must not lower the counts twice. The entry is only marked, as Tick may be
  // walking the list, and Tick's last step removes it.
  if (d.cancelled) return;
  d.cancelled = true;
  --pendingInvokes_;
  if (d.hostPtr && d.host.Alive()) --d.hostPtr->invokeCount_;
}

void RoutineScheduler::CancelInvoke(const Component* host, std::string_view name) {
  for (Delayed& d : delayed_)
    if (d.hostPtr == host && d.name == name) DropInvoke(d);
}

void RoutineScheduler::CancelInvokes(const Component* host) {
  for (Delayed& d : delayed_)
    if (d.hostPtr == host) DropInvoke(d);
}

bool RoutineScheduler::IsInvoking(const Component* host, std::string_view name) const {
  for (const Delayed& d : delayed_)
    if (!d.cancelled && d.hostPtr == host && d.name == name) return true;
  return false;
}

}  // namespace engine
