// CanvasManager: the stage's four full-screen panels (main menu, game, success, fail) switched by
// the session, the black screen fader, and the wait-for-crew image.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/MonoSingleton.h"
#include "game/player/ScreenFader.h"
#include "game/ship/SailScreens.h"

namespace game {

class CanvasVisibilityController;

class CanvasManager : public MonoSingleton<CanvasManager>, public ScreenFader, public CrewWaitImage {
  ENGINE_COMPONENT(CanvasManager)

 public:
  enum class PanelType { MainMenu = 0, Game = 1, Success = 2, Fail = 3 };
  static constexpr size_t kPanelCount = 4;
  using FadeDone = std::function<void()>;

  static constexpr float kPanelFadeSeconds = 0.75f;
  // The stage comes up from black over this long.
  static constexpr float kSceneFadeInSeconds = 1;
  // Restart and continue fade to black over this long before the scene changes.
  static constexpr float kStageChangeFadeSeconds = 1;
  static constexpr float kCrewPulseScale = 1.1f;
  static constexpr float kCrewPulseSeconds = 0.8f;

  engine::Ref<engine::ui::CanvasGroup> mainMenuCanvasGroup;
  engine::Ref<engine::ui::CanvasGroup> gameCanvasGroup;
  engine::Ref<engine::ui::CanvasGroup> successCanvasGroup;
  engine::Ref<engine::ui::CanvasGroup> failCanvasGroup;
  engine::Ref<engine::ui::Image> waitForCrewImg;
  // Full-screen black; its alpha is the fade. It takes no presses.
  engine::Ref<engine::ui::Image> screenFader;
  engine::Ref<engine::ui::Text> levelText;
  // The fading container of the wait-for-crew image.
  engine::Ref<CanvasVisibilityController> canvasVisibility;
  // Their clicks restart the stage (fail panel) and go on to the next one (success panel).
  engine::Ref<engine::ui::Button> restartButton;
  engine::Ref<engine::ui::Button> continueButton;
  // The four panels indexed by PanelType, built when created.
  std::array<engine::Ref<engine::ui::CanvasGroup>, kPanelCount> canvasArray;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The chosen panel fades in and takes presses at once; the others fade out and stop taking them.
  void ShowPanel(PanelType panelId);
  // To black (out) or from black (in) over `duration`, then `callback` if given. A new fade ends
  // the running one first, without its callback.
  void FadeOutScreen(FadeDone callback, float duration);
  void FadeInScreen(FadeDone callback, float duration);
  void FadeOutScreen(float duration) override { FadeOutScreen(FadeDone(), duration); }
  void FadeInScreen(float duration) override { FadeInScreen(FadeDone(), duration); }
  // Shown with an endless pulse (one at a time), or faded away.
  void ToggleCrewImage(bool show) override;
  // true hides the screens (the debug menu's switch), false shows them again.
  void SetUIState(bool state);
  // The fail panel's restart and the success panel's continue: a fade to black, then the scene
  // changes; taps after the first are ignored.
  void OnTapRestart();
  void OnTapContinue();

 private:
  void Fade(float from, float to, FadeDone callback, float duration);
  void OnLevelStarted() { ShowPanel(PanelType::Game); }
  void OnLevelSucceeded() { ShowPanel(PanelType::Success); }
  void OnLevelFailed() { ShowPanel(PanelType::Fail); }

  engine::TweenHandle fade_;
  engine::TweenHandle crewPulse_;
  std::array<engine::TweenHandle, kPanelCount> panelFades_;
  // Set by the first restart or continue: the scene is on its way out.
  bool stageChanging_ = false;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::CanvasManager::PanelType, "MainMenu", "Game", "Success", "Fail");
