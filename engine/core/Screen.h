// Screen: the size in pixels of the screen the game is shown on. The cameras, the canvases and the
// finger list all read this one value, so a tap, a projected world point and a canvas box agree in
// every kind of run (window, offscreen, headless, tests).
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Screen {
 public:
  // A new engine starts with the portrait window's default size.
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;

  static int width();
  static int height();
  static Vec2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }
  // Sizes below one pixel are taken as one.
  static void SetSize(int width, int height);
};

}  // namespace engine
