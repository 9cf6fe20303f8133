// VoyageBarManager: the on-screen voyage bar. One section per travel leg plus a last one toward
// the harbor fills as the day's voyage goes on, under the day number; while the helm boosts the
// voyage the fill turns green, the boost indicator shows and wind lines streak across the bar.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/MonoSingleton.h"
#include "game/util/Pool.h"

namespace game {

class VoyageSegmentController;

class VoyageBarManager : public MonoSingleton<VoyageBarManager> {
  ENGINE_COMPONENT(VoyageBarManager)

 public:
  // The hidden panel sits this fraction of the screen's height below its shown place.
  static constexpr float kHideDrop = 0.2f;
  static constexpr float kMoveDuration = 1.0f;
  static constexpr float kFadeDuration = 0.5f;
  static constexpr float kIndicatorPulseScale = 1.25f;
  static constexpr float kColorFollowRate = 3.0f;
  static constexpr float kWindlineInterval = 0.25f;
  static constexpr int kWindlineCopies = 8;
  static constexpr int kMaxWindlineCopies = 32;
  static constexpr engine::Color kIdleColor{1, 0, 0, 1};
  static constexpr engine::Color kBoostColor{0, 1, 0, 1};

  engine::Ref<engine::ui::RectTransform> cradle;
  engine::Ref<engine::ui::Image> fillImage;
  engine::Ref<engine::ui::Text> dayText;
  // Template of one wind line, a UIWindlines that runs its own streak.
  engine::Ref<engine::ui::RectTransform> windlinePrefab;
  // Start and end of the wind lines' run, beside them under the panel.
  engine::Ref<engine::ui::RectTransform> startPos;
  engine::Ref<engine::ui::RectTransform> endPos;
  engine::Ref<engine::ui::Image> multiplierImage;
  // Sections of the current voyage, and those completed.
  int voyageCount = 0;
  int currentVoyageIndex = 0;
  engine::Vec2 hidePos{0, 0};
  engine::Vec2 showPos{0, 0};
  engine::Ref<engine::ui::CanvasGroup> cradleGroup;
  engine::Color targetColor = kIdleColor;
  bool canSpawnWindlines = false;
  // Game time of the next wind line.
  float windlineSpawnTimestamp = 0;
  // Copies of the wind-line template, made when the bar wakes: a voyage shows four a second.
  std::unique_ptr<Pool> windlines_;

  void Fields(engine::FieldVisitor& v) override {
    v("cradle", cradle);
    v("fillImage", fillImage);
    v("dayText", dayText);
    v("windlinePrefab", windlinePrefab);
    v("startPos", startPos);
    v("endPos", endPos);
    v("multiplierImage", multiplierImage);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;

  void Show();
  void Hide();
  // `amount` (0 to 1) of the current section is sailed.
  void UpdateFill(float amount);
  void MoveNextFill();
  void ToggleBoostIndicator(bool state);
  void OnVoyageStarted(VoyageSegmentController& segment);

 private:
  // The voyage is home: the bar fills up and goes.
  void OnFinalSectionSailed();
  void MovePanel(const engine::Vec2& to, float alpha, float fadeDelay);
  void SpawnWindline();
};

}  // namespace game
