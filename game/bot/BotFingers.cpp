/*
 * Turns presses, moves and lifts into finger events stamped for the next frame; a tap presses at
 * once and leaves its lift to a later Pump.
 */
#include "game/bot/BotFingers.h"

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"

namespace game::bot {

void BotFingers::Queue(engine::Vec2 at, engine::Finger::Phase phase) {
  const float width = static_cast<float>(engine::Screen::width());
  at_ = at;
  // Both axes are divided by the width, so on a screen 1000 pixels wide the point (500, 250) goes
  // out as (0.5, 0.25).
  engine::InputModule::Current().Queue(
      engine::FingerEvent{engine::Engine::Current().time().frameCount + 1, id_, at / width, phase});
}

void BotFingers::Down(engine::Vec2 at) {
  Queue(at, engine::Finger::Began);
  down_ = true;
}

void BotFingers::Move(engine::Vec2 at) {
  if (down_) Queue(at, engine::Finger::Moved);
}

void BotFingers::Up(engine::Vec2 at) {
  if (!down_) return;
  Queue(at, engine::Finger::Ended);
  down_ = false;
}

void BotFingers::Tap(engine::Vec2 at) {
  Down(at);
  liftPending_ = true;
}

bool BotFingers::Pump() {
  if (!liftPending_) return false;
  liftPending_ = false;
  Up(at_);
  return true;
}

}  // namespace game::bot
