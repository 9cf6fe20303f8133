// BotWalker: walks (or swims) the captain toward a point as a player does: a finger held on the
// joystick's surface and pushed, on screen, toward the next corner of the walkable path, easing off
// near the end. Stepped once a frame; it owns the finger while it walks.
#pragma once

#include "engine/core/Math.h"
#include "engine/nav/NavMesh.h"
#include "game/bot/BotFingers.h"

namespace engine {
class Camera;
}

namespace game::bot {

class BotWalker {
 public:
  enum class Status { Walking, Arrived, NoTouchSpot };

  // A walk to `target` that ends within `within` metres of it (measured level).
  void Start(engine::Vec3 target, float within);
  // One frame of the walk from `captain`, seen by `camera`: presses, steers or lifts the finger.
  // Arrived once the captain is close enough (the finger is lifted on that frame).
  Status Step(const engine::Vec3& captain, const engine::Camera& camera, BotFingers& finger);
  // Lifts the finger; the walk is over.
  void Stop(BotFingers& finger);
  bool walking() const { return walking_; }
  const engine::Vec3& target() const { return target_; }

  // The push on screen, in pixels from the press, that heads a captain at `captain` for `target`
  // along `path` (when it has corners) as seen by `camera`.
  static engine::Vec2 Steer(const engine::Vec3& captain, const engine::Vec3& target,
                            const engine::NavMeshPath& path, const engine::Camera& camera, float reach);
  // A spot of the touch surface where a press starts the joystick; false when buttons cover them all.
  static bool FindTouchSpot(engine::Vec2& spot);

 private:
  engine::Vec3 target_{0, 0, 0};
  float within_ = 0.3f;
  bool walking_ = false;
  engine::Vec2 press_{0, 0};
  engine::NavMeshPath path_;  // kept, so a re-planned path reuses its corners' storage
};

// The level distance between two points.
float LevelDistance(const engine::Vec3& a, const engine::Vec3& b);

}  // namespace game::bot
