/*
 * Drives the voyage bar from the voyage manager's events. Awake prepares the panel in its hidden
 * place and Start subscribes; a voyage's start then sets the section count and shows the bar,
 * progress and finished legs move the fill, and the last section fills and hides it. Boost changes
 * only set a target color and a flag, which Update turns into a gradual color change and timed
 * wind lines.
 */
#include "game/ui/VoyageBarManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicTweens.h"
#include "game/core/DayOfPlay.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/VoyageSegmentController.h"
#include "game/ui/UIWindlines.h"
#include "game/util/StandardPoolable.h"

namespace game {

namespace tween = engine::tween;
using engine::ui::CanvasGroup;
using engine::ui::Image;
using engine::ui::RectTransform;

void VoyageBarManager::Awake() {
  Register();
  if (IsStray()) return;
  if (RectTransform* panel = cradle.Get()) {
    float height = engine::ui::EventSystem::Current().screenSize().y;
    if (const engine::ui::Canvas* canvas = panel->canvas()) height = canvas->size().y;
    // The shown place is read from the panel as laid out, so this must come before the panel is
    // moved to its hidden place.
    showPos = panel->anchoredPosition;
    // On a canvas 1920 units high the hidden place is 384 units lower.
    hidePos = showPos - engine::Vec2(0, kHideDrop * height);
    panel->anchoredPosition = hidePos;
    CanvasGroup* group = panel->GetComponent<CanvasGroup>();
    if (!group) group = panel->gameObject().AddComponent<CanvasGroup>();
    group->alpha = 0;
    cradleGroup = group;
  }
  targetColor = kIdleColor;
  if (Image* fill = fillImage.Get()) fill->color = kIdleColor;
  if (const RectTransform* line = windlinePrefab.Get(); line && !line->GetComponent<UIWindlines>())
    engine::LogWarning("The voyage bar's wind-line template '" + line->gameObject().name +
                       "' has no UIWindlines; each streak gets one that runs its image");
  windlines_ = Pool::Beside(windlinePrefab.Get(), kWindlineCopies, kMaxWindlineCopies);
}

void VoyageBarManager::Start() {
  if (VoyageManager* vm = VoyageManager::instance.Get()) {
    vm->VoyageStartedEvent.Add(this, &VoyageBarManager::OnVoyageStarted);
    vm->SectionProgressEvent.Add(this, &VoyageBarManager::UpdateFill);
    vm->LegSailedEvent.Add(this, &VoyageBarManager::MoveNextFill);
    vm->BoostChangedEvent.Add(this, &VoyageBarManager::ToggleBoostIndicator);
    vm->FinalSectionSailedEvent.Add(this, &VoyageBarManager::OnFinalSectionSailed);
  }
  // The endless pulse works on the transform, while the boost fade works on the image's alpha, so
  // the indicator keeps pulsing even while it is faded out.
  if (Image* indicator = multiplierImage.Get())
    tween::Scale(indicator->transform(), kIndicatorPulseScale, 1)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

// Mirrors the five subscriptions in Start; an event added there needs its removal here too.
void VoyageBarManager::OnDestroy() {
  if (VoyageManager* vm = VoyageManager::instance.Get()) {
    vm->VoyageStartedEvent.Remove(this, &VoyageBarManager::OnVoyageStarted);
    vm->SectionProgressEvent.Remove(this, &VoyageBarManager::UpdateFill);
    vm->LegSailedEvent.Remove(this, &VoyageBarManager::MoveNextFill);
    vm->BoostChangedEvent.Remove(this, &VoyageBarManager::ToggleBoostIndicator);
    vm->FinalSectionSailedEvent.Remove(this, &VoyageBarManager::OnFinalSectionSailed);
  }
}

void VoyageBarManager::OnVoyageStarted(VoyageSegmentController& segment) {
  // The extra section is the last stretch to the harbor: three areas make four sections.
  voyageCount = segment.AreaCount() + 1;
  currentVoyageIndex = 0;
  Show();
}

void VoyageBarManager::OnFinalSectionSailed() {
  // This reaches a full bar only because MoveNextFill has counted the earlier legs: with four
  // sections and index 3, (3 + 1) / 4 is 1.
  UpdateFill(1);
  Hide();
}

void VoyageBarManager::MovePanel(const engine::Vec2& to, float alpha, float fadeDelay) {
  if (RectTransform* panel = cradle.Get()) {
    // Ends a move still under way, so a Hide soon after a Show does not leave two tweens writing
    // the same position. The group's fade below is handled alike.
    tween::KillTarget(panel);
    tween::Vec2To(
        panel, [panel] { return panel->anchoredPosition; },
        [panel](const engine::Vec2& p) { panel->anchoredPosition = p; }, to, kMoveDuration);
  }
  if (CanvasGroup* group = cradleGroup.Get()) {
    tween::KillTarget(group);
    tween::FloatTo(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha, kFadeDuration)
        .SetDelay(fadeDelay);
  }
}

void VoyageBarManager::Show() {
  // The fade waits 0.5 s and lasts 0.5 s, so it ends together with the 1 s move. Hide passes no
  // delay, and the panel is invisible halfway through its drop.
  MovePanel(showPos, 1, kFadeDuration);
  if (engine::ui::Text* label = dayText.Get()) label->text = "Day " + std::to_string(CurrentDay());
}

void VoyageBarManager::Hide() {
  MovePanel(hidePos, 0, 0);
}

void VoyageBarManager::UpdateFill(float amount) {
  Image* fill = fillImage.Get();
  // Before the first voyage the count is 0, and this check also keeps the division below from
  // dividing by zero.
  if (!fill || voyageCount <= 0) return;
  // With four sections, two completed and the third half sailed, this gives (2 + 0.5) / 4 = 0.625.
  fill->fillAmount = (static_cast<float>(currentVoyageIndex) + amount) / static_cast<float>(voyageCount);
}

void VoyageBarManager::MoveNextFill() {
  // The fill is not redrawn here; the next UpdateFill uses the new index. A finished leg at amount
  // 1 and the next one at amount 0 give the same fill, so the bar does not jump.
  currentVoyageIndex += 1;
}

void VoyageBarManager::ToggleBoostIndicator(bool state) {
  targetColor = state ? kBoostColor : kIdleColor;
  canSpawnWindlines = state;
  if (Image* indicator = multiplierImage.Get()) {
    // Quick boost changes would otherwise leave opposite fades running on the same image.
    tween::KillTarget(indicator);
    engine::ui::FadeGraphic(*indicator, state ? 1.0f : 0.0f, kFadeDuration);
  }
}

void VoyageBarManager::Update() {
  // Each frame covers a share of the remaining difference, 6% at 0.02 s, so the color changes fast
  // at first and then settles.
  if (Image* fill = fillImage.Get())
    fill->color = engine::Lerp(fill->color, targetColor, kColorFollowRate * engine::Time::deltaTime());
  if (canSpawnWindlines && engine::Time::time() >= windlineSpawnTimestamp) {
    // Counted from now and not from the missed time, so a long frame yields one streak, not a
    // burst. The time also outlives a boost: switching it off and on within 0.25 s brings no extra
    // streak.
    windlineSpawnTimestamp = engine::Time::time() + kWindlineInterval;
    SpawnWindline();
  }
}

void VoyageBarManager::SpawnWindline() {
  const RectTransform* prefab = windlinePrefab.Get();
  RectTransform* panel = cradle.Get();
  const RectTransform* from = startPos.Get();
  const RectTransform* to = endPos.Get();
  if (!prefab || !panel || !from || !to) return;
  engine::GameObject* copy = Pool::CopyUnder(windlines_.get(), prefab->gameObject(), &panel->transform());
  RectTransform* line = copy->GetComponent<RectTransform>();
  if (!line) {
    StandardPoolable::Release(*copy);
    return;
  }
  // Move sets only x, so the streak's height on the bar comes from this line.
  line->anchoredPosition = from->anchoredPosition;
  UIWindlines* streak = copy->GetComponent<UIWindlines>();
  if (!streak) streak = copy->AddComponent<UIWindlines>();
  // An image already set on the streak is kept; the copy's own image is only the fallback.
  if (!streak->image) streak->image = copy->GetComponent<Image>();
  streak->Move(from->anchoredPosition.x, to->anchoredPosition.x);
  // The streak takes the label's index among its siblings, which decides the drawing order under a
  // shared parent.
  if (const engine::ui::Text* label = dayText.Get())
    copy->transform().SetSiblingIndex(label->transform().GetSiblingIndex());
}

}  // namespace game
