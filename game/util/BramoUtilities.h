// BramoUtilities: small operations many components share: frame-rate independent
// smoothing, a parabolic arc, random picks from lists, and a timed fade of a
// renderer's tint alpha.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace game {

class BramoUtilities {
 public:
  using FadeCallback = std::function<void(engine::Renderer&)>;

  // Approaches `to` at rate `lambda` per second whatever the frame rate; snaps to `to` once close.
  static float Decay(float from, float to, float lambda, float dt);
  static engine::Vec3 Decay(const engine::Vec3& from, const engine::Vec3& to, float lambda, float dt);

  // The straight line from `start` to `end` (t clamped to [0, 1]) lifted by an arc that is
  // height / 2 at t = 0.5 and zero at both ends.
  static engine::Vec3 ParabolicLerp(const engine::Vec3& start, const engine::Vec3& end, float height,
                                    float t);

  // A uniformly chosen element; a default-made T for an empty list.
  template <class T>
  static T GetRandom(const std::vector<T>& list) {
    if (list.empty()) return T{};
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
  }
  // GetRandom, and the first element equal to it leaves the list.
  template <class T>
  static T PopRandom(std::vector<T>& list) {
    if (list.empty()) return T{};
    T picked = GetRandom(list);
    auto it = std::find(list.begin(), list.end(), picked);
    if (it != list.end()) list.erase(it);
    return picked;
  }
  // In-place forward Fisher-Yates shuffle.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    const int count = static_cast<int>(list.size());
    for (int i = 0; i + 1 < count; ++i) {
      int j = engine::Random::Range(i, count);
      std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
  }

  // Fades the renderer's tint alpha to `to` at a constant 1 / `duration` per second through
  // its property block, then calls `callback`. A renderer not yet on the transparent toon
  // shader first gets its own transparent copy of its material. Runs on the GameManager, so
  // it outlives whoever started it; a duration of 0 or less jumps to `to` at once.
  static void Fade(engine::Renderer& renderer, float to, float duration, FadeCallback callback = {});
};

}  // namespace game
