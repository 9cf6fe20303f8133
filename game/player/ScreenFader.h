// ScreenFader: the whole screen faded to black and back, for the captain's respawn and the change of
// ship. The screens' canvas manager plays this role (game/core/Role.h) once it is awake.
#pragma once

namespace game {

class ScreenFader {
 public:
  virtual ~ScreenFader() = default;
  // From clear to black over `duration` seconds; a fade already running is ended first.
  virtual void FadeOutScreen(float duration) = 0;
  // From black to clear over `duration` seconds; a fade already running is ended first.
  virtual void FadeInScreen(float duration) = 0;
};

}  // namespace game
