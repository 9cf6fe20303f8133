// The finger list: every touch (and the mouse, as finger 0) that is down this frame, built once per
// frame from queued raw events that come from the window, a test, a bot or a replay file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

struct Finger {
  enum Phase { Began, Moved, Stationary, Ended, Canceled };
  int id = 0;
  Vec2 position{0, 0};       // pixels, origin bottom-left
  Vec2 deltaPosition{0, 0};  // pixels moved since the previous frame
  Phase phase = Began;

  friend bool operator==(const Finger&, const Finger&) = default;
};

// The mouse, pressed, is this finger.
constexpr int kMouseFingerId = 0;

// One raw finger event. Positions are in screen widths (x / width, y / width, origin bottom-left), so
// a recording plays back the same on any screen of the same shape.
struct FingerEvent {
  uint64_t frame = 0;  // the frame (Time::frameCount()) whose input it belongs to; an earlier one: the next
  int id = 0;
  Vec2 position{0, 0};
  Finger::Phase phase = Finger::Began;  // Began, Moved, Ended or Canceled; Stationary is never queued

  friend bool operator==(const FingerEvent&, const FingerEvent&) = default;
};

class FingerRecorder;

// Turns queued events into the frame's finger list in FramePhase::Input and forwards presses and
// releases to the UI's EventSystem. An Ended or Canceled finger stays in the list for that one frame.
// A finger that changes phase twice within one frame (a tap shorter than a frame) keeps the second
// change for the next frame, so every Began and Ended is seen.
class InputModule final : public EngineModule {
 public:
  static InputModule& Current() { return Engine::Current().Module<InputModule>(); }

  InputModule();
  ~InputModule() override;

  void Queue(const FingerEvent& event);
  // Queues a whole script (a replay), each event on its own frame.
  void QueueAll(std::span<const FingerEvent> events);
  // Writes every event, as it is applied, to `recorder` (null stops).
  void SetRecorder(std::unique_ptr<FingerRecorder> recorder);
  // Events that wait for a later frame.
  size_t pendingCount() const;

  std::span<const Finger> fingers() const { return fingers_; }
  const Finger* FindFinger(int id) const;

  void OnPhase(FramePhase phase) override;
  void OnSceneUnloaded() override {}

 private:
  void Apply(const FingerEvent& e, Vec2 screen);
  bool Deferred(int id) const;

  std::vector<Finger> fingers_;
  std::vector<Vec2> previous_;        // each finger's position at the start of the frame
  std::vector<uint8_t> changed_;      // whether the finger already changed phase this frame
  std::vector<FingerEvent> pending_;  // ordered by frame; [head_, end) not yet applied
  size_t head_ = 0;
  std::vector<FingerEvent> carried_, carriedNext_;  // deferred to the next frame
  std::vector<int> deferredIds_;
  std::unique_ptr<FingerRecorder> recorder_;
};

// The finger list of the current engine.
class Input {
 public:
  static int touchCount();
  // The i-th finger, 0 <= i < touchCount(), in the order they went down.
  static const Finger& GetTouch(int i);
  // The finger with this id, or null when it is not in this frame's list.
  static const Finger* GetFingerById(int id);
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::Finger::Phase, "began", "moved", "stationary", "ended", "canceled");
