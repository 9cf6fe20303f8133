// Turns SDL's mouse and touch events into finger events: the left mouse button, held, is finger 0 and
// each touch takes the lowest free id from 1 while it is down.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class SdlFingerSource {
 public:
  // The window in SDL's event units and in drawable pixels (they differ on high-DPI screens).
  void SetGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

  // Fills `out` and returns true when `e` moves a finger; `frame` is the frame the event is for.
  bool Translate(const SDL_Event& e, uint64_t frame, FingerEvent& out);
  // Cancels every finger held down (the window lost them, e.g. with the focus).
  void CancelAll(uint64_t frame, InputModule& input);
  bool AnyDown() const { return mouseDown_ || !touches_.empty(); }

 private:
  Vec2 FromWindow(float x, float y) const;      // event coordinates
  Vec2 FromNormalized(float x, float y) const;  // touch coordinates, 0..1 of the window
  int TouchId(SDL_FingerID sdl, bool create);

  float windowW_ = 540, windowH_ = 960, aspect_ = 960.0f / 540.0f;
  bool mouseDown_ = false;
  Vec2 mouseAt_{0, 0};
  struct Touch {
    SDL_FingerID sdl;
    int id;
    Vec2 at;
  };
  std::vector<Touch> touches_;
};

}  // namespace engine
