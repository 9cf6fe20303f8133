/*
 * Slides the two hit point bars into view when a battle begins and away when it ends, with a
 * banner that fades in and out at the start. Awake takes the shown and hidden places from the
 * panel's layout, so it has to run before Show or Hide. While a battle is set, LateUpdate fills
 * both bars, either from the live health or from the values given to OverrideHPBars. Show and Hide
 * share three tween handles and stop what is still running before they start their own.
 */
#include "game/combat/BattleHPBarManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicTweens.h"
#include "engine/ui/RectTransform.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/ShipBattleVoyage.h"

namespace game {

namespace {

// 30 of 120 gives 0.25 and -5 of 120 gives 0; a whole of zero or less also gives 0, which avoids
// the division.
float Fraction(float value, float whole) {
  return whole > 0 ? std::clamp(value / whole, 0.0f, 1.0f) : 0.0f;
}

void SetFill(const engine::Ref<engine::ui::Image>& image, float amount) {
  if (engine::ui::Image* fill = image.Get()) fill->fillAmount = amount;
}

engine::Tween& MovePanel(engine::ui::RectTransform& panel, engine::Vec2 to, float duration) {
  return engine::tween::Vec2To(
      &panel, [&panel] { return panel.anchoredPosition; },
      [&panel](const engine::Vec2& p) { panel.anchoredPosition = p; }, to, duration);
}

}  // namespace

void BattleHPBarManager::Fields(engine::FieldVisitor& v) {
  v("cradle", cradle);
  v("shipHPFillImage", shipHPFillImage);
  v("enemyHPFillImage", enemyHPFillImage);
  v("battleImage", battleImage);
}

void BattleHPBarManager::Awake() {
  MonoSingleton::Awake();
  if (IsStray()) return;
  engine::ui::RectTransform* panel = cradle.Get();
  if (!panel) return;
  cradleGroup = panel->GetComponent<engine::ui::CanvasGroup>();
  showPos = panel->anchoredPosition;
  // The hidden place mirrors the shown one across its anchor: y -80 hides at y 80.
  hidePos = {showPos.x, -showPos.y};
  panel->anchoredPosition = hidePos;
  SetAlpha(0);
  if (engine::ui::Image* banner = battleImage.Get())
    bannerGroup = banner->GetComponent<engine::ui::CanvasGroup>();
  SetBannerAlpha(0);
}

void BattleHPBarManager::Start() {
  ship = PlayerShipHealthManager::instance.Get();
}

void BattleHPBarManager::SetAlpha(float alpha) {
  if (engine::ui::CanvasGroup* group = cradleGroup.Get()) group->alpha = alpha;
}

void BattleHPBarManager::SetBannerAlpha(float alpha) {
  // A canvas group takes precedence over the image's own colour; FadeBanner makes the same choice,
  // so both act on the same alpha.
  if (engine::ui::CanvasGroup* group = bannerGroup.Get()) {
    group->alpha = alpha;
  } else if (engine::ui::Image* banner = battleImage.Get()) {
    engine::Color c = banner->color;
    c.a = alpha;
    banner->color = c;
  }
}

engine::Tween& BattleHPBarManager::FadeBanner(engine::ui::Image& banner, float alpha, float duration) {
  if (engine::ui::CanvasGroup* group = bannerGroup.Get())
    return engine::tween::FloatTo(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha, duration);
  return engine::ui::FadeGraphic(banner, alpha, duration);
}

void BattleHPBarManager::KillTweens() {
  move_.Kill();
  fade_.Kill();
  banner_.Kill();
}

void BattleHPBarManager::Show(ShipBattleVoyage& battle) {
  activeBattle = &battle;
  overrideBars = false;
  // The health at this moment becomes the full bar, so Show belongs before the first hit on the
  // enemy.
  startingEnemyHP = battle.health;
  shown_ = true;
  // Fills the bars right away, so the panel does not appear with the last battle's values.
  LateUpdate();
  engine::ui::RectTransform* panel = cradle.Get();
  if (!panel) return;
  // A hide still under way would otherwise pull the panel and its alpha against the new tweens.
  KillTweens();
  panel->anchoredPosition = hidePos;
  move_ = MovePanel(*panel, showPos, kMoveDuration);
  SetAlpha(0);
  // The fade waits one fade length, so the panel is already moving before it starts to appear.
  if (engine::ui::CanvasGroup* group = cradleGroup.Get())
    fade_ =
        engine::tween::FloatTo(
            group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, kFadeDuration)
            .SetDelay(kFadeDuration);
  if (engine::ui::Image* banner = battleImage.Get()) {
    SetBannerAlpha(0);
    // The fade out is kept in the same handle as the fade in, so KillTweens can stop the banner at
    // either stage.
    banner_ = FadeBanner(*banner, 1, kFadeDuration).OnComplete([this, banner] {
      banner_ = FadeBanner(*banner, 0, kFadeDuration).SetDelay(kBannerHold);
    });
  }
}

void BattleHPBarManager::Hide() {
  // Cleared first, so the bars keep their last fill while the panel slides away.
  activeBattle = nullptr;
  // A Hide without a Show, or a second one in a row, starts no tweens.
  if (!shown_) return;
  shown_ = false;
  engine::ui::RectTransform* panel = cradle.Get();
  if (!panel) return;
  KillTweens();
  move_ = MovePanel(*panel, hidePos, kMoveDuration);
  if (engine::ui::CanvasGroup* group = cradleGroup.Get())
    fade_ = engine::tween::FloatTo(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 0, kFadeDuration);
  if (engine::ui::Image* banner = battleImage.Get()) banner_ = FadeBanner(*banner, 0, kFadeDuration);
}

void BattleHPBarManager::OverrideHPBars(float playerFill, float enemyFill) {
  // The given fills replace the live health until the next Show.
  overrideBars = true;
  playerOverride = playerFill;
  enemyOverride = enemyFill;
}

void BattleHPBarManager::LateUpdate() {
  const ShipBattleVoyage* battle = activeBattle.Get();
  if (!battle) return;
  if (overrideBars) {
    SetFill(enemyHPFillImage, std::clamp(enemyOverride, 0.0f, 1.0f));
    SetFill(shipHPFillImage, std::clamp(playerOverride, 0.0f, 1.0f));
    return;
  }
  // The enemy's hit points end below zero as she sinks: the bar stops empty.
  SetFill(enemyHPFillImage, Fraction(battle->health, startingEnemyHP));
  const PlayerShipHealthManager* health = ship.Get();
  // Covers a manager that was not there yet at Start; with none at all the player's bar is drawn
  // full.
  if (!health) health = PlayerShipHealthManager::instance.Get();
  SetFill(shipHPFillImage, health ? Fraction(health->currentHealth, health->maxHealth) : 1.0f);
}

}  // namespace game
