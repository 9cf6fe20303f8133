/*
 * Translates SDL mouse and touch events into finger events in screen widths. Translate remembers
 * which fingers are down and where they were last seen, and CancelAll uses that memory to queue a
 * Canceled event for each before forgetting them. Releases and moves of a finger that is not
 * remembered are dropped, so leftovers after a CancelAll do nothing.
 */
#include "engine/input/SdlFingers.h"

#include <algorithm>

namespace engine {

void SdlFingerSource::SetGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  // At least 1, because these sizes are divisors and a window may report 0.
  windowW_ = static_cast<float>(std::max(1, windowWidth));
  windowH_ = static_cast<float>(std::max(1, windowHeight));
  aspect_ = static_cast<float>(std::max(1, drawableHeight)) / static_cast<float>(std::max(1, drawableWidth));
}

// Screen widths from the bottom-left: y runs up and is scaled by the screen's height over its width.
Vec2 SdlFingerSource::FromWindow(float x, float y) const {
  // In a 540 by 960 window with a drawable of the same shape, a click at (270, 240) becomes x 0.5
  // and y (1 - 0.25) * 960 / 540, about 1.33.
  return FromNormalized(x / windowW_, y / windowH_);
}
Vec2 SdlFingerSource::FromNormalized(float x, float y) const {
  return {x, (1.0f - y) * aspect_};
}

// Gives -1 for an unknown touch unless `create` is set. Ids start at 1 because 0 is the mouse;
// with 1 and 2 down, lifting 1 makes the next touch 1 again.
int SdlFingerSource::TouchId(SDL_FingerID sdl, bool create) {
  for (const Touch& t : touches_)
    if (t.sdl == sdl) return t.id;
  if (!create) return -1;
  int id = 1;
  while (std::any_of(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; })) ++id;
  touches_.push_back({sdl, id, {0, 0}});
  return id;
}

bool SdlFingerSource::Translate(const SDL_Event& e, uint64_t frame, FingerEvent& out) {
  out.frame = frame;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches arrive as touches; SDL's mouse copies of them would press a second finger.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Ignores a repeated press, and a release whose press was not seen or was already cancelled.
      if (down == mouseDown_) return false;
      mouseDown_ = down;
      mouseAt_ = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      out.id = kMouseFingerId;
      out.position = mouseAt_;
      out.phase = down ? Finger::Began : Finger::Ended;
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
      mouseAt_ = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      out.id = kMouseFingerId;
      out.position = mouseAt_;
      out.phase = Finger::Moved;
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL can also make touch events out of the mouse; those are handled as mouse events above.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
      const int id = TouchId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return false;
      out.id = id;
      out.position = FromNormalized(e.tfinger.x, e.tfinger.y);
      out.phase = e.type == SDL_FINGERDOWN ? Finger::Began
                  : e.type == SDL_FINGERUP ? Finger::Ended
                                           : Finger::Moved;
      // A lifted touch frees its id at once; otherwise the position is kept for CancelAll.
      if (e.type == SDL_FINGERUP)
        std::erase_if(touches_, [id](const Touch& t) { return t.id == id; });
      else
        for (Touch& t : touches_)
          if (t.id == id) t.at = out.position;
      return true;
    }
    default:
      return false;
  }
}

void SdlFingerSource::CancelAll(uint64_t frame, InputModule& input) {
  if (mouseDown_) input.Queue({frame, kMouseFingerId, mouseAt_, Finger::Canceled});
  for (const Touch& t : touches_) input.Queue({frame, t.id, t.at, Finger::Canceled});
  mouseDown_ = false;
  touches_.clear();
}

}  // namespace engine
