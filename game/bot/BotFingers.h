// BotFingers: the bot's one finger, put into the engine's finger list exactly as the window's mouse
// is: one queued event per frame, for the frame after the one that decided it.
#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace game::bot {

class BotFingers {
 public:
  explicit BotFingers(int id = engine::kMouseFingerId) : id_(id) {}

  // Each queues one event for the next frame; points are screen pixels, origin bottom-left.
  void Down(engine::Vec2 at);
  void Move(engine::Vec2 at);
  void Up(engine::Vec2 at);
  // Down now, up on the following frame (Pump lifts it).
  void Tap(engine::Vec2 at);
  // Once a frame, before anything else the bot does: lifts a tap's finger. True when it did, and then
  // nothing else may be queued this frame.
  bool Pump();

  bool isDown() const { return down_; }
  // A tap's finger waiting to be lifted.
  bool busy() const { return liftPending_; }
  engine::Vec2 position() const { return at_; }

 private:
  void Queue(engine::Vec2 at, engine::Finger::Phase phase);

  int id_;
  bool down_ = false;
  bool liftPending_ = false;
  engine::Vec2 at_{0, 0};
};

}  // namespace game::bot
