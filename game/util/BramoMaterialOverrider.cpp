#include "game/util/BramoMaterialOverrider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/util/BramoShaderUtilities.h"

namespace game {

using engine::Color;
using engine::Material;
using Toon = BramoShaderUtilities::BramoToonKeywords;
using Pass = BramoShaderUtilities::BramoPassKeywords;

void BramoMaterialOverrider::Awake() {
  engine::Renderer* renderer = GetComponent<engine::Renderer>();
  overriddenRenderer = renderer;
  if (!renderer) return;
  // Starts from the block the renderer already carries, so values put there earlier are still in
  // it when the setters send it back.
  renderer->GetPropertyBlock(propertyBlock);

  // Without a shared material no twin is made and SwitchShader does nothing, but the block setters
  // still work.
  Material* shared = renderer->sharedMaterial();
  if (!shared) return;
  // A material whose shader lacks a property keeps the neutral value rather than reading zero.
  if (shared->HasProperty(Toon::alpha)) currentAlpha = shared->GetFloat(Toon::alpha);
  if (shared->HasProperty(Toon::exposure)) currentExposure = shared->GetFloat(Toon::exposure);
  if (shared->HasProperty(Toon::tint)) currentTint = shared->GetColor(Toon::tint);
  currentOutlineThickness = 0.15f;

  const engine::Shader* transparent = BramoShaderUtilities::transparentShader();
  // The copy gets the shader the shared material lacks: a transparent original gets an opaque
  // copy, and an original on any other shader gets a transparent one.
  const bool startsTransparent = transparent && shared->shader() == transparent;
  Material* clone = Material::Create(*shared);
  clone->name = shared->name + "_clone";
  clone->SetShader(startsTransparent ? BramoShaderUtilities::opaqueShader() : transparent);
  // The copy draws in its own shader's queue, not in the one the original may have pinned.
  clone->SetRenderQueue(-1);
  clone_ = clone;
  opaqueMaterial = startsTransparent ? clone : shared;
  transparentMaterial = startsTransparent ? shared : clone;
}

void BramoMaterialOverrider::OnDisable() {
  // A flash cut short by deactivation (which ends the routine) must not stay lit.
  if (!pulseRoutine) return;
  StopRoutine(pulseRoutine);
  SetPulse(0.0f);
}

// The copy belongs to this component and goes with it, unless the renderer still has it as its
// shared material and would be left pointing at a destroyed one.
void BramoMaterialOverrider::OnDestroy() {
  engine::Renderer* renderer = overriddenRenderer.Get();
  Material* clone = clone_.Get();
  if (clone && !(renderer && renderer->sharedMaterial() == clone)) engine::DestroyMaterial(clone);
}

void BramoMaterialOverrider::SwitchShader(ShaderType type) {
  engine::Renderer* renderer = overriddenRenderer.Get();
  Material* target = (type == ShaderType::Transparent ? transparentMaterial : opaqueMaterial).Get();
  // Returning when the variant is already in place also spares the renderer's own copy, which
  // setting the shared material would drop.
  if (!renderer || !target || renderer->sharedMaterial() == target) return;
  renderer->SetSharedMaterial(target);
  // Setting the shared material drops the renderer's own copy, which held the texture.
  if (!textureOverride_.empty()) renderer->material()->SetTexture(Toon::texture, textureOverride_);
}

void BramoMaterialOverrider::ApplyProperyBlock() {
  if (engine::Renderer* renderer = overriddenRenderer.Get()) renderer->SetPropertyBlock(propertyBlock);
}

void BramoMaterialOverrider::SetTint(const Color& tint) {
  currentTint = tint;
  propertyBlock.SetColor(Toon::tint, tint);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetMaskColor(const Color& maskColor) {
  propertyBlock.SetColor(Toon::maskColor, maskColor);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetTexture(std::string_view tex) {
  engine::Renderer* renderer = overriddenRenderer.Get();
  if (!renderer) return;
  // Property blocks carry no textures here, so the texture goes into this renderer's own
  // copy of its material; the shared material stays as it is for every other object.
  textureOverride_ = tex.empty() ? std::string("white") : std::string(tex);
  if (Material* own = renderer->material()) own->SetTexture(Toon::texture, textureOverride_);
}

void BramoMaterialOverrider::SetAlpha(float value) {
  if (engine::Renderer* renderer = overriddenRenderer.Get()) {
    const Material* shared = renderer->sharedMaterial();
    const engine::Shader* shader = shared ? shared->shader() : nullptr;
    // On the opaque variant 0.5 switches to transparent, and 1 later switches back. A value
    // clearly above 1 matches neither branch and keeps the present variant.
    if (value < 1.0f && shader != BramoShaderUtilities::transparentShader()) {
      SwitchShader(ShaderType::Transparent);
    } else if (engine::mathf::Approximately(value, 1.0f) && shader != BramoShaderUtilities::opaqueShader()) {
      SwitchShader(ShaderType::Opaque);
    }
  }
  // Recorded even without a renderer, since AnimateAlpha reads its starting point from here.
  currentAlpha = value;
  propertyBlock.SetFloat(Toon::alpha, value);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetOutlineColor(const Color& color) {
  propertyBlock.SetColor(Pass::outlineColor, color);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetOutlineThickness(float value) {
  currentOutlineThickness = value;
  propertyBlock.SetFloat(Pass::outlineThickness, value);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetExposure(float value) {
  currentExposure = value;
  propertyBlock.SetFloat(Toon::exposure, value);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetPulse(float value) {
  propertyBlock.SetFloat(Toon::pulse, value);
  ApplyProperyBlock();
}

void BramoMaterialOverrider::SetPulseColor(const Color& color) {
  propertyBlock.SetColor(Toon::pulseColor, color);
  ApplyProperyBlock();
}

engine::TweenHandle BramoMaterialOverrider::AnimateAlpha(float to, float duration) {
  return engine::tween::FloatTo(
      this, [this] { return currentAlpha; }, [this](float v) { SetAlpha(v); }, to, duration);
}

engine::TweenHandle BramoMaterialOverrider::AnimateExposure(float to, float duration) {
  return engine::tween::FloatTo(
      this, [this] { return currentExposure; }, [this](float v) { SetExposure(v); }, to, duration);
}

engine::TweenHandle BramoMaterialOverrider::AnimateTint(const Color& to, float duration) {
  // The start is fixed at the call, because SetTint overwrites currentTint on every step and
  // blending from that would compound. A channel going from 1 to 0 is at 0.5 when t is 0.5.
  const Color from = currentTint;
  return engine::tween::Virtual(0.0f, 1.0f, duration,
                                [this, from, to](float t) { SetTint(engine::Lerp(from, to, t)); })
      .SetTarget(this);
}

engine::TweenHandle BramoMaterialOverrider::AnimateOutlineThickness(float to, float duration) {
  return engine::tween::FloatTo(
      this, [this] { return currentOutlineThickness; }, [this](float v) { SetOutlineThickness(v); }, to,
      duration);
}

engine::TweenHandle BramoMaterialOverrider::AnimatePulse(float from, float to, float duration) {
  // The start comes from the caller because no field remembers the last pulse value. SetTarget
  // ties the tween to this component, whose pointer the setter holds.
  return engine::tween::Virtual(from, to, duration, [this](float v) { SetPulse(v); }).SetTarget(this);
}

void BramoMaterialOverrider::TriggerPulse(int count, float delay) {
  RestartRoutine(pulseRoutine, PulseRoutine(count, delay));
}

namespace {
// Waits measured against deadlines from the start, so the frames' overshoot does not add up
// over the flashes. The slack absorbs a float delay that sits a hair above the frame it
// meant (0.1f is 0.1000000015).
engine::detail::WaitAwaiter WaitUntilTime(double deadline) {
  constexpr double kSlack = 1e-6;
  // A deadline already passed gives a wait of zero, not a negative one. For a deadline of 5.2 at
  // time 5.116 the wait is about 0.084 seconds.
  return engine::WaitSeconds(
      static_cast<float>(std::max(0.0, deadline - kSlack - engine::Time::timeAsDouble())));
}
}  // namespace

engine::Routine BramoMaterialOverrider::PulseRoutine(int count, float delay) {
  // With count 2 and delay 0.1 from time 5.0, the pulse is due on at 5.0, off at 5.1, on at 5.2
  // and off at 5.3, and the routine ends at about 5.4. A late frame shortens the next wait instead
  // of shifting the rest.
  double deadline = engine::Time::timeAsDouble();
  for (int i = 0; i < count; ++i) {
    SetPulse(1.0f);
    deadline += delay;
    co_await WaitUntilTime(deadline);
    SetPulse(0.0f);
    deadline += delay;
    co_await WaitUntilTime(deadline);
  }
  // Cleared so that OnDisable and TriggerPulse do not take a finished sequence for a running one.
  pulseRoutine = {};
}

}  // namespace game
