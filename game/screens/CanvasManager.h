// CanvasManager: the stage's four full-screen panels (main menu, game, success, fail) switched by
// the session, the black screen fader, and the wait-for-crew image.
#pragma once

#include <functional>

#include "game/core/MonoSingleton.h"

namespace game {

class CanvasManager : public MonoSingleton<CanvasManager> {
  ENGINE_COMPONENT(CanvasManager)

 public:
  enum class PanelType { MainMenu = 0, Game = 1, Success = 2, Fail = 3 };
  using FadeDone = std::function<void()>;

  void ShowPanel(PanelType /*panelId*/) {}
  void FadeOutScreen(FadeDone /*callback*/, float /*duration*/) {}
  void FadeInScreen(FadeDone /*callback*/, float /*duration*/) {}
  void ToggleCrewImage(bool /*show*/) {}
  void SetUIState(bool /*state*/) {}
};

}  // namespace game

ENGINE_ENUM_NAMES(game::CanvasManager::PanelType, "MainMenu", "Game", "Success", "Fail");
