// BattleHPBarManager: the two hit-point bars of a sea battle, the player's ship and the enemy's. The
// panel waits beyond the screen's edge, slides in with a banner when a battle starts and out again
// when it ends; while shown the bars follow both ships' hit points.
#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/core/MonoSingleton.h"

namespace engine::ui {
class CanvasGroup;
class Image;
class RectTransform;
}  // namespace engine::ui

namespace game {

class PlayerShipHealthManager;
class ShipBattleVoyage;

class BattleHPBarManager : public MonoSingleton<BattleHPBarManager> {
  ENGINE_COMPONENT(BattleHPBarManager)

 public:
  static constexpr float kMoveDuration = 1.0f;
  static constexpr float kFadeDuration = 0.5f;
  // The banner stays this long at full strength before it fades.
  static constexpr float kBannerHold = 2.0f;

  // The panel holding both bars.
  engine::Ref<engine::ui::RectTransform> cradle;
  engine::Ref<engine::ui::Image> shipHPFillImage;
  engine::Ref<engine::ui::Image> enemyHPFillImage;
  // Flashed when a battle starts.
  engine::Ref<engine::ui::Image> battleImage;
  // Fixed fills set by the debug tool.
  bool overrideBars = false;
  float enemyOverride = 1;
  float playerOverride = 1;
  float startingEnemyHP = 0;
  // The panel's anchored positions shown, and hidden beyond its anchor (the shown one mirrored).
  engine::Vec2 showPos{0, 0};
  engine::Vec2 hidePos{0, 0};
  engine::Ref<ShipBattleVoyage> activeBattle;
  engine::Ref<PlayerShipHealthManager> ship;
  // On the cradle; fades the panel.
  engine::Ref<engine::ui::CanvasGroup> cradleGroup;
  engine::Ref<engine::ui::CanvasGroup> bannerGroup;

  void Fields(engine::FieldVisitor& v) override;

  void Awake() override;
  void Start() override;
  // Only writes the two fills, and only while a battle is shown.
  void LateUpdate() override;

  void Show(ShipBattleVoyage& battle);
  void Hide();
  void OverrideHPBars(float playerFill, float enemyFill);
  bool IsShown() const { return shown_; }

 private:
  void SetAlpha(float alpha);
  void KillTweens();
  // The banner fades whole (its label too) through a canvas group on it when it has one.
  engine::Tween& FadeBanner(engine::ui::Image& banner, float alpha, float duration);
  void SetBannerAlpha(float alpha);

  bool shown_ = false;
  engine::TweenHandle move_;
  engine::TweenHandle fade_;
  engine::TweenHandle banner_;
};

}  // namespace game
