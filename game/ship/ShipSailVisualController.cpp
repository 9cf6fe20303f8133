/*
 * Drives two separate looks: the sails' alpha, with their renderers on or off, and a glow pulse
 * over sails and hull together. Awake builds the joint list and one tween handle per entry, so it
 * must run before any fade. Each new sail change first drops the running sail fades, and each new
 * glow the running glows, while the two kinds leave each other alone. The harbor preview is a
 * routine that chains the sail fades by waiting for the durations they answer.
 */
#include "game/ship/ShipSailVisualController.h"

#include "engine/render/Renderer.h"
#include "engine/tween/TweenShortcuts.h"

namespace game {

namespace {
void SetRendererEnabled(BramoMaterialOverrider& overrider, bool enabled) {
  if (engine::Renderer* renderer = overrider.overriddenRenderer.Get()) renderer->SetEnabled(enabled);
}
}  // namespace

void ShipSailVisualController::Awake() {
  allOverriders.clear();
  allOverriders.insert(allOverriders.end(), sailOverriders.begin(), sailOverriders.end());
  allOverriders.insert(allOverriders.end(), hullOverriders.begin(), hullOverriders.end());
  sailFades_.assign(sailOverriders.size(), {});
  pulseFades_.assign(allOverriders.size(), {});
}

// The flag is read only here, so setting it later does not change the sails.
void ShipSailVisualController::Start() {
  if (!startWithSails) SetSailVisibility(false);
}

void ShipSailVisualController::KillSailFades() {
  for (engine::TweenHandle& fade : sailFades_) fade.Kill();
}

void ShipSailVisualController::KillPulseFades() {
  for (engine::TweenHandle& fade : pulseFades_) fade.Kill();
}

// Running fades go first, since one left alive would keep changing the alpha set here or switch a
// shown sail off at its end.
void ShipSailVisualController::SetSailVisibility(bool state) {
  KillSailFades();
  for (const engine::Ref<BramoMaterialOverrider>& ref : sailOverriders) {
    BramoMaterialOverrider* sail = ref.Get();
    if (!sail) continue;
    if (state) SetRendererEnabled(*sail, true);
    sail->SetAlpha(state ? 1.0f : 0.0f);
    if (!state) SetRendererEnabled(*sail, false);
  }
}

float ShipSailVisualController::AnimateSailVisibility(bool state) {
  // A fade-out still running would switch its sail off when it ends, under the new fade-in.
  KillSailFades();
  for (size_t i = 0; i < sailOverriders.size(); ++i) {
    BramoMaterialOverrider* sail = sailOverriders[i].Get();
    if (!sail) continue;
    if (state) SetRendererEnabled(*sail, true);
    const engine::TweenHandle handle = sail->AnimateAlpha(state ? 1.0f : 0.0f, sailFadeDuration);
    if (engine::Tween* fade = handle.Get()) {
      fade->SetEase(engine::Ease::Linear);
      if (!state) {
        // The overrider may be gone by the time the fade ends, so the callback holds a reference
        // and checks it again instead of keeping the raw pointer.
        engine::Ref<BramoMaterialOverrider> self(sail);
        fade->OnComplete([self] {
          if (BramoMaterialOverrider* s = self.Get()) SetRendererEnabled(*s, false);
        });
      }
    }
    sailFades_[i] = handle;
  }
  return sailFadeDuration;
}

float ShipSailVisualController::ShipFade(bool direction) {
  KillPulseFades();
  const float from = direction ? 1.0f : 0.0f;
  for (size_t i = 0; i < allOverriders.size(); ++i) {
    BramoMaterialOverrider* overrider = allOverriders[i].Get();
    if (!overrider) continue;
    pulseFades_[i] = overrider->AnimatePulse(from, 1.0f - from, pulseFadeDuration);
    if (engine::Tween* fade = pulseFades_[i].Get()) fade->SetEase(engine::Ease::Linear);
  }
  return pulseFadeDuration;
}

void ShipSailVisualController::ShowHarborSequence() {
  // One preview at a time: a mooring during a running one starts it over.
  RestartRoutine(harborSequence_, HarborSequence());
}

// Takes 0.5 + 1 + 0.5 = 2 seconds, plus frame rounding. The camera is kept in a local, so the one
// that was raised is also the one lowered at the end, even if previewCam is set anew meanwhile.
engine::Routine ShipSailVisualController::HarborSequence() {
  engine::Ref<engine::VirtualCamera> cam = previewCam;
  if (engine::VirtualCamera* c = cam.Get()) c->priority = kPreviewPriority;
  co_await engine::WaitSeconds(AnimateSailVisibility(true));
  co_await engine::WaitSeconds(kPreviewHold);
  co_await engine::WaitSeconds(AnimateSailVisibility(false));
  if (engine::VirtualCamera* c = cam.Get()) c->priority = 0;
}

}  // namespace game
