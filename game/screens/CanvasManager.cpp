/*
 * Runs the panels, black fader and crew image by tweening alpha and scale, keeping a handle to
 * each running tween so that a new one can end the old. Awake makes every panel transparent and
 * brings up the main menu; Start subscribes to the session's events, whose handlers all go through
 * ShowPanel. Every screen fade ends up in Fade. The first restart or continue tap sets
 * stageChanging_, and from then on the public fade calls and further taps do nothing.
 */
#include "game/screens/CanvasManager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/GraphicTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Role.h"
#include "game/ui/CanvasVisibilityController.h"

namespace game {

void CanvasManager::Fields(engine::FieldVisitor& v) {
  v("mainMenuCanvasGroup", mainMenuCanvasGroup);
  v("gameCanvasGroup", gameCanvasGroup);
  v("successCanvasGroup", successCanvasGroup);
  v("failCanvasGroup", failCanvasGroup);
  v("waitForCrewImg", waitForCrewImg);
  v("screenFader", screenFader);
  v("levelText", levelText);
  v("canvasVisibility", canvasVisibility);
  v("restartButton", restartButton);
  v("continueButton", continueButton);
}

void CanvasManager::Awake() {
  Register();
  if (IsStray()) return;
  Role<ScreenFader>::Take(*this);
  Role<CrewWaitImage>::Take(*this);
  canvasArray = {mainMenuCanvasGroup, gameCanvasGroup, successCanvasGroup, failCanvasGroup};
  for (const engine::Ref<engine::ui::CanvasGroup>& panel : canvasArray) {
    engine::ui::CanvasGroup* group = panel.Get();
    if (!group) continue;
    // Panels are switched by alpha and press flags, never by active state, so one saved inactive
    // would not appear unless it is activated here.
    group->gameObject().SetActive(true);
    group->alpha = 0;
  }
  Fade(1, 0, FadeDone(), kSceneFadeInSeconds);
  ShowPanel(PanelType::MainMenu);
  if (engine::ui::Button* restart = restartButton.Get())
    restart->onClick.Add(this, &CanvasManager::OnTapRestart);
  if (engine::ui::Button* next = continueButton.Get()) next->onClick.Add(this, &CanvasManager::OnTapContinue);
}

void CanvasManager::Start() {
  if (IsStray()) return;
  GameManager* gm = GameManager::instance.Get();
  // Without a GameManager the label keeps its text and no event changes the panel, so the main
  // menu from Awake stays.
  if (gm) {
    if (engine::ui::Text* label = levelText.Get())
      label->text = "LEVEL " + std::to_string(gm->GetTotalStagePlayed());
    gm->LevelStartedEvent.Add(this, &CanvasManager::OnLevelStarted);
    gm->LevelSuccessEvent.Add(this, &CanvasManager::OnLevelSucceeded);
    gm->LevelFailedEvent.Add(this, &CanvasManager::OnLevelFailed);
  }
  ToggleCrewImage(false);
}

void CanvasManager::OnDestroy() {
  if (GameManager* gm = GameManager::instance.Get()) {
    gm->LevelStartedEvent.Remove(this, &CanvasManager::OnLevelStarted);
    gm->LevelSuccessEvent.Remove(this, &CanvasManager::OnLevelSucceeded);
    gm->LevelFailedEvent.Remove(this, &CanvasManager::OnLevelFailed);
  }
}

void CanvasManager::ShowPanel(PanelType panelId) {
  for (size_t i = 0; i < kPanelCount; ++i) {
    engine::ui::CanvasGroup* group = canvasArray[i].Get();
    if (!group) continue;
    // PanelType values double as indexes into canvasArray: Success is 2, so index 2 fades to 1
    // while 0, 1 and 3 fade to 0.
    const bool chosen = i == static_cast<size_t>(panelId);
    // Presses follow the choice at once; only the look takes its time.
    group->blocksRaycasts = chosen;
    group->interactable = chosen;
    // Each panel has its own handle, so a quick second switch ends that panel's running fade
    // instead of leaving two tweens writing the same alpha.
    panelFades_[i].Kill();
    panelFades_[i] = engine::tween::FloatTo(
                         group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; },
                         chosen ? 1.0f : 0.0f, kPanelFadeSeconds)
                         .SetEase(engine::Ease::Linear);
  }
}

// A call refused during a stage change also drops its callback, so callers can't count on it being
// run.
void CanvasManager::FadeOutScreen(FadeDone callback, float duration) {
  // Once the stage is on its way out the screen stays black for the change.
  if (stageChanging_) return;
  Fade(0, 1, std::move(callback), duration);
}

void CanvasManager::FadeInScreen(FadeDone callback, float duration) {
  if (stageChanging_) return;
  Fade(1, 0, std::move(callback), duration);
}

void CanvasManager::Fade(float from, float to, FadeDone callback, float duration) {
  fade_.Kill();
  engine::ui::Image* fader = screenFader.Get();
  if (!fader) {
    // Without a fader the change still happens, only unseen.
    if (callback) callback();
    return;
  }
  // The start value is set outright, so a fade begins at full black or fully clear even when it
  // cuts off another one halfway.
  fader->color.a = from;
  engine::Tween& t = engine::ui::FadeGraphic(*fader, to, duration).SetEase(engine::Ease::Linear);
  // An empty callback is not attached, because calling an empty std::function throws.
  if (callback) t.OnComplete(std::move(callback));
  fade_ = t;
}

void CanvasManager::ToggleCrewImage(bool show) {
  if (CanvasVisibilityController* fade = canvasVisibility.Get()) fade->targetAlpha = show ? 1.0f : 0.0f;
  // One pulse at a time: every showing starts it over, and a hidden image does not pulse on.
  crewPulse_.Kill();
  engine::ui::Image* image = waitForCrewImg.Get();
  if (!image) return;
  // Killing a pulse can leave the image part-way grown, so the scale goes back to 1 before the
  // next pulse starts from it.
  image->transform().SetLocalScale(engine::Vec3(1));
  if (!show) return;
  // The scale runs from 1 to 1.1 in 0.8 seconds and back in another 0.8, until the handle is
  // killed.
  crewPulse_ = engine::tween::Scale(image->transform(), kCrewPulseScale, kCrewPulseSeconds)
                   .SetLoops(-1, engine::LoopType::Yoyo)
                   .SetEase(engine::Ease::InOutCubic);
}

void CanvasManager::SetUIState(bool state) {
  if (engine::ui::CanvasGroup* group = GetComponentInChildren<engine::ui::CanvasGroup>(true))
    group->alpha = state ? 0.0f : 1.0f;
}

void CanvasManager::OnTapRestart() {
  if (stageChanging_) return;
  // Set before the fade starts, so a second tap during that second can't load twice. Fade is
  // called directly because FadeOutScreen would now refuse.
  stageChanging_ = true;
  Fade(
      0, 1,
      [] {
        if (GameManager* gm = GameManager::instance.Get()) gm->RestartStage();
      },
      kStageChangeFadeSeconds);
}

void CanvasManager::OnTapContinue() {
  if (stageChanging_) return;
  stageChanging_ = true;
  Fade(
      0, 1,
      [] {
        if (GameManager* gm = GameManager::instance.Get()) gm->NextStage();
      },
      kStageChangeFadeSeconds);
}

}  // namespace game
