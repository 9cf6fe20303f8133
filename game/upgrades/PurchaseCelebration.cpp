/*
 * Runs three effects for each purchase its area reports: a particle burst, a scale pop and a timed
 * title. Awake records the size to return to and hides the banner, Start subscribes to the area,
 * and OnAreaUpgraded sets the effects off. The title is a routine that drives the fade and swell
 * tweens, and HideBanner is the common end state for setup, normal finish and interruption.
 */
#include "game/upgrades/PurchaseCelebration.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/upgrades/UpgradeAreaController.h"

namespace game {

void PurchaseCelebration::Fields(engine::FieldVisitor& v) {
  v("area", area);
  v("popTarget", popTarget);
  v("burst", burst);
  v("banner", banner);
  v("label", label);
  v("title", title);
}

void PurchaseCelebration::Awake() {
  if (const engine::Transform* target = popTarget.Get()) restScale_ = target->localScale();
  if (engine::ui::Text* text = label.Get()) text->text = title;
  if (engine::GameObject* b = banner.Get()) bannerGroup_ = b->GetComponent<engine::ui::CanvasGroup>();
  // Comes after the group lookup, because the alpha is cleared through bannerGroup_.
  HideBanner();
}

void PurchaseCelebration::Start() {
  UpgradeAreaController* pad = area.Get();
  if (!pad) {
    engine::LogWarning("PurchaseCelebration '" + gameObject().Path() + "': no upgrade area to celebrate");
    return;
  }
  pad->AreaUpgradedEvent.Add(this, &PurchaseCelebration::OnAreaUpgraded);
}

void PurchaseCelebration::OnDisable() {
  // Only the pop is completed, which lands the target on restScale_. The title's tweens can stop
  // anywhere, as HideBanner sets their end values once nothing else writes them.
  popTween_.Kill(true);
  swellTween_.Kill();
  fadeTween_.Kill();
  StopRoutine(titleRoutine_);
  HideBanner();
}

void PurchaseCelebration::OnAreaUpgraded(int level) {
  if (level <= 0 || !isActiveAndEnabled()) return;
  if (engine::ParticleSystem* effect = burst.Get()) effect->Play();
  Pop();
  // A title still running is stopped first, or its closing HideBanner would cut the new one short.
  StopRoutine(titleRoutine_);
  if (banner) titleRoutine_ = StartRoutine(ShowTitle());
}

bool PurchaseCelebration::IsCelebrating() const {
  return popTween_.IsActive() || IsRoutineRunning(titleRoutine_);
}

void PurchaseCelebration::Pop() {
  engine::Transform* target = popTarget.Get();
  if (!target) return;
  // What the area guards has just opened itself with its own grow: the pop takes over from there.
  engine::tween::KillTarget(target);
  // The smaller scale wins on each axis: a target at 0 grows from 0, while one already at full
  // size 1 starts from 0.6.
  const engine::Vec3 from = glm::min(target->localScale(), restScale_ * kPopFrom);
  target->SetLocalScale(from);
  popTween_ =
      engine::tween::Scale(*target, restScale_, kPopSeconds).SetEase(engine::Ease::OutBack, kPopOvershoot);
}

engine::Routine PurchaseCelebration::ShowTitle() {
  engine::GameObject* b = banner.Get();
  if (!b) co_return;
  b->SetActive(true);
  engine::ui::CanvasGroup* group = bannerGroup_.Get();
  fadeTween_.Kill();
  swellTween_.Kill();
  if (group) {
    group->alpha = 0;
    fadeTween_ = engine::tween::FloatTo(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, kTitleInSeconds);
  }
  if (engine::ui::Text* text = label.Get()) {
    engine::Transform& t = text->transform();
    t.SetLocalScale(engine::Vec3(kTitleSwellFrom));
    swellTween_ = engine::tween::Scale(t, 1.0f, kTitleInSeconds * 2).SetEase(engine::Ease::OutBack);
  }
  // The wait is 0.25 + 1.6 = 1.85 seconds. The swell takes 0.5, so it settles during the hold, and
  // with the 0.45 fade the title lasts 2.3 seconds.
  co_await engine::WaitSeconds(kTitleInSeconds + kTitleHoldSeconds);
  if (group)
    fadeTween_ = engine::tween::FloatTo(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 0, kTitleOutSeconds);
  co_await engine::WaitSeconds(kTitleOutSeconds);
  HideBanner();
}

void PurchaseCelebration::HideBanner() {
  if (engine::ui::CanvasGroup* group = bannerGroup_.Get()) group->alpha = 0;
  if (engine::ui::Text* text = label.Get()) text->transform().SetLocalScale(engine::Vec3(1));
  if (engine::GameObject* b = banner.Get()) b->SetActive(false);
}

}  // namespace game
