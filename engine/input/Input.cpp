/*
 * Keeps a queue of finger events ordered by frame and, in each Input phase, turns the due ones
 * into the current finger list. OnPhase first drops fingers that ended last frame, then applies
 * carried events before newly due ones, works out deltas, flushes the recorder and only then calls
 * the UI. Apply changes one finger per event and carries over what would be a second phase change
 * in the same frame. fingers_, previous_ and changed_ are parallel arrays, so an index must mean
 * the same finger in all three.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/input/FingerRecording.h"
#include "engine/ui/EventSystem.h"

namespace engine {
namespace {

// A cancelled finger is released where no element can be, so it clicks nothing.
constexpr Vec2 kNowhere{-1e9f, -1e9f};

bool IsEnd(Finger::Phase p) {
  return p == Finger::Ended || p == Finger::Canceled;
}

}  // namespace

InputModule::InputModule() {
  fingers_.reserve(16);
  previous_.reserve(16);
  changed_.reserve(16);
  pending_.reserve(64);
  carried_.reserve(16);
  carriedNext_.reserve(16);
  deferredIds_.reserve(16);
}

// Defined here because the header only forward-declares FingerRecorder, and destroying the
// unique_ptr needs the complete type.
InputModule::~InputModule() = default;

void InputModule::Queue(const FingerEvent& event) {
  // upper_bound puts an event after those already queued for its frame, which keeps arrival order.
  // The search starts at head_, so a late event lands among the unapplied ones and is taken in the
  // next Input phase.
  auto at =
      std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(head_), pending_.end(), event.frame,
                       [](uint64_t frame, const FingerEvent& e) { return frame < e.frame; });
  pending_.insert(at, event);
}

void InputModule::QueueAll(std::span<const FingerEvent> events) {
  for (const FingerEvent& e : events) Queue(e);
}

void InputModule::SetRecorder(std::unique_ptr<FingerRecorder> recorder) {
  recorder_ = std::move(recorder);
}

size_t InputModule::pendingCount() const {
  return pending_.size() - head_ + carried_.size();
}

const Finger* InputModule::FindFinger(int id) const {
  for (const Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

bool InputModule::Deferred(int id) const {
  return std::find(deferredIds_.begin(), deferredIds_.end(), id) != deferredIds_.end();
}

// Example: Began, Ended, Began of one id all due on frame 10. Frame 10 applies the first press and
// carries the other two; frame 11 applies the release and carries the second press; frame 12 drops
// the ended finger and applies that press.
void InputModule::Apply(const FingerEvent& e, Vec2 screen) {
  auto defer = [&] {
    carriedNext_.push_back(e);
    deferredIds_.push_back(e.id);
  };
  // Once one event of an id is carried over, its later ones must follow, or a move or press would
  // overtake the waiting release.
  if (Deferred(e.id)) return defer();

  size_t i = 0;
  while (i < fingers_.size() && fingers_[i].id != e.id) ++i;
  const bool known = i < fingers_.size();
  // Both axes are multiplied by the width, since y is in screen widths too: (0.5, 0.25) on a
  // screen 1000 wide is (500, 250).
  const Vec2 pixels = e.position * screen.x;
  FingerEvent applied = e;
  // Recorded with the frame it takes effect on, not the one it was queued for, so a replay repeats
  // the deferred timing.
  applied.frame = Engine::Current().time().frameCount;

  switch (e.phase) {
    case Finger::Began:
      if (known && changed_[i]) return defer();
      if (known) {
        // A press while the finger is still down: its release was lost, so it ends here first.
        FingerEvent end{applied.frame, e.id, fingers_[i].position / screen.x, Finger::Ended};
        Apply(end, screen);
        return defer();
      }
      fingers_.push_back(Finger{e.id, pixels, {0, 0}, Finger::Began});
      previous_.push_back(pixels);
      changed_.push_back(1);
      break;
    case Finger::Moved:
      if (!known || IsEnd(fingers_[i].phase)) return;
      if (fingers_[i].position == pixels) return;
      fingers_[i].position = pixels;
      // A finger that moves in the frame it went down stays Began, otherwise the press would be
      // missed by OnPhase.
      if (fingers_[i].phase != Finger::Began) fingers_[i].phase = Finger::Moved;
      break;
    case Finger::Ended:
    case Finger::Canceled:
      if (!known || IsEnd(fingers_[i].phase)) return;
      if (changed_[i]) return defer();
      fingers_[i].position = pixels;
      fingers_[i].phase = e.phase;
      changed_[i] = 1;
      break;
    case Finger::Stationary:
      return;
  }
  if (recorder_) recorder_->Write(applied);
}

void InputModule::OnPhase(FramePhase phase) {
  if (phase != FramePhase::Input) return;
  const uint64_t frame = Engine::Current().time().frameCount;
  ui::EventSystem& events = ui::EventSystem::Current();
  const Vec2 screen = events.screenSize();

  size_t kept = 0;
  for (size_t i = 0; i < fingers_.size(); ++i) {
    // kept never passes i, so compacting in place overwrites no finger still to be read.
    if (IsEnd(fingers_[i].phase)) continue;
    Finger& f = fingers_[kept++] = fingers_[i];
    f.phase = Finger::Stationary;
    f.deltaPosition = {0, 0};
  }
  fingers_.resize(kept);
  previous_.resize(kept);
  changed_.resize(kept);
  for (size_t i = 0; i < kept; ++i) {
    previous_[i] = fingers_[i].position;
    changed_[i] = 0;
  }

  deferredIds_.clear();
  carriedNext_.clear();
  for (const FingerEvent& e : carried_) Apply(e, screen);
  while (head_ < pending_.size() && pending_[head_].frame <= frame) Apply(pending_[head_++], screen);
  std::swap(carried_, carriedNext_);
  if (head_ == pending_.size()) {
    // The applied front part is erased only once it is at least 256 events and half the queue, so
    // a long replay does not shift its whole tail every frame.
    pending_.clear();
    head_ = 0;
  } else if (head_ >= 256 && head_ * 2 >= pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }

  // Measured after all events are applied, so several moves in one frame add up: 10 to 12 to 15
  // gives 5.
  for (size_t i = 0; i < fingers_.size(); ++i)
    fingers_[i].deltaPosition = fingers_[i].position - previous_[i];
  if (recorder_) recorder_->Flush();

  // Handlers may queue events or change the list's owner; the loop copies what it sends.
  for (size_t i = 0; i < fingers_.size(); ++i) {
    const Finger f = fingers_[i];
    if (f.phase == Finger::Began) events.PointerDown(f.position, f.id);
    if (f.phase == Finger::Ended) events.PointerUp(f.position, f.id);
    if (f.phase == Finger::Canceled) events.PointerUp(kNowhere, f.id);
  }
}

int Input::touchCount() {
  return static_cast<int>(InputModule::Current().fingers().size());
}

const Finger& Input::GetTouch(int i) {
  // Returned for an index out of range; its id of -1 tells it from a finger read from a recording,
  // whose id is 0 or more.
  static const Finger kNone{-1, {0, 0}, {0, 0}, Finger::Canceled};
  auto fingers = InputModule::Current().fingers();
  return i >= 0 && static_cast<size_t>(i) < fingers.size() ? fingers[static_cast<size_t>(i)] : kNone;
}

const Finger* Input::GetFingerById(int id) {
  return InputModule::Current().FindFinger(id);
}

}  // namespace engine
