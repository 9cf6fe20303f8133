/*
 * Turns a target point into finger movement, one step a frame. Start only records the walk; a Step
 * that finds the captain still too far and the finger up presses a free spot, and later ones
 * replan the path and hold the finger at the offset Steer works out. That offset is measured from
 * the press, so the press point must stay fixed while the finger is down.
 */
#include "game/bot/BotWalker.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "game/bot/ButtonFinder.h"

namespace game::bot {

float LevelDistance(const engine::Vec3& a, const engine::Vec3& b) {
  engine::Vec3 d = a - b;
  d.y = 0;
  return glm::length(d);
}

void BotWalker::Start(engine::Vec3 target, float within) {
  target_ = target;
  within_ = within;
  walking_ = true;
}

bool BotWalker::FindTouchSpot(engine::Vec2& spot) {
  // The lower middle of the screen first, where a thumb rests; then further out.
  static constexpr float kSpots[][2] = {{0.5f, 0.27f}, {0.24f, 0.27f}, {0.76f, 0.27f},
                                        {0.5f, 0.44f}, {0.24f, 0.58f}, {0.76f, 0.58f}};
  const engine::Vec2 screen = engine::Screen::size();
  for (const auto& s : kSpots) {
    const engine::Vec2 at{s[0] * screen.x, s[1] * screen.y};
    if (IsFreeTouchSpot(at)) {
      spot = at;
      return true;
    }
  }
  return false;
}

engine::Vec2 BotWalker::Steer(const engine::Vec3& captain, const engine::Vec3& target,
                              const engine::NavMeshPath& path, const engine::Camera& camera, float reach) {
  engine::Vec3 aim = target - captain;
  aim.y = 0;
  const float distance = glm::length(aim);
  // Round what stands in the way: the next corner of the path that is not underfoot.
  if (path.corners.size() > 1)
    for (const engine::Vec3& corner : path.corners) {
      engine::Vec3 c = corner - captain;
      c.y = 0;
      if (glm::length(c) > 0.3f) {
        aim = c;
        break;
      }
    }
  engine::Vec3 forward = camera.transform().forward(), right = camera.transform().right();
  forward.y = right.y = 0;
  // A camera looking straight down has no level forward, and normalizing a zero vector gives no
  // usable direction; a zero push holds the finger at the press point.
  if (glm::length(forward) < 1e-4f || glm::length(right) < 1e-4f || glm::length(aim) < 1e-4f) return {0, 0};
  const engine::Vec2 onScreen{glm::dot(aim, glm::normalize(right)), glm::dot(aim, glm::normalize(forward))};
  if (glm::length(onScreen) < 1e-4f) return {0, 0};
  // Eases by the straight distance to the target, not to the corner: full push from 1.5 outward,
  // about 0.67 at 1, and no less than 0.35, so it never fades to nothing.
  const float push = std::clamp(distance / 1.5f, 0.35f, 1.0f);
  return glm::normalize(onScreen) * reach * push;
}

BotWalker::Status BotWalker::Step(const engine::Vec3& captain, const engine::Camera& camera,
                                  BotFingers& finger) {
  if (!walking_) return Status::Arrived;
  if (LevelDistance(captain, target_) <= within_) {
    Stop(finger);
    return Status::Arrived;
  }
  if (!finger.isDown()) {
    // With every spot covered the walk stays on, so the next Step searches again.
    if (!FindTouchSpot(press_)) return Status::NoTouchSpot;
    finger.Down(press_);
    return Status::Walking;
  }
  // Without a path the corners are emptied, so Steer heads straight for the target instead of
  // following an old path.
  if (!engine::NavMesh::CalculatePath(captain, target_, path_)) path_.corners.clear();
  const float reach = 0.25f * static_cast<float>(engine::Screen::width());
  finger.Move(press_ + Steer(captain, target_, path_, camera, reach));
  return Status::Walking;
}

void BotWalker::Stop(BotFingers& finger) {
  if (finger.isDown()) finger.Up(finger.position());
  walking_ = false;
}

}  // namespace game::bot
