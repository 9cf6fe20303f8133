// BramoMaterialOverrider: changes the toon properties of the renderer on its object (tint,
// alpha, exposure, outline, pulse) through a property block, so the object keeps sharing its
// material; swaps between the opaque and transparent variant while it fades, tweens those
// properties and flashes the renderer a number of times (a hit, a highlighted sail).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace game {

class BramoMaterialOverrider : public engine::Component {
  ENGINE_COMPONENT(BramoMaterialOverrider)

 public:
  enum class ShaderType { Opaque = 0, Transparent = 1 };

  engine::Ref<engine::Renderer> overriddenRenderer;
  engine::MaterialPropertyBlock propertyBlock;
  // Last values set; read from the shared material when created.
  float currentAlpha = 1.0f;
  float currentExposure = 1.0f;
  engine::Color currentTint = engine::Color::White();
  float currentOutlineThickness = 0.15f;
  // Both made when created: the shared material and a copy ("_clone") on the other toon shader.
  engine::Ref<engine::Material> opaqueMaterial;
  engine::Ref<engine::Material> transparentMaterial;
  engine::RoutineHandle pulseRoutine;

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Makes the variant of that type the renderer's shared material.
  void SwitchShader(ShaderType type);

  // Each writes one property into the block and applies it to the renderer at once.
  void SetTint(const engine::Color& tint);
  void SetMaskColor(const engine::Color& maskColor);
  // A texture by name; empty means the plain white texture.
  void SetTexture(std::string_view tex);
  // Below 1 the renderer goes onto the transparent variant, back at 1 onto the opaque one,
  // so an object is only drawn as transparent while it is see-through.
  void SetAlpha(float value);
  void SetOutlineColor(const engine::Color& color);
  void SetOutlineThickness(float value);
  void SetExposure(float value);
  void SetPulse(float value);
  void SetPulseColor(const engine::Color& color);
  void ApplyProperyBlock();

  // From the current value to `to`, calling the setter every step; the tween ends with this
  // component. The default ease unless the caller sets another on the handle.
  engine::TweenHandle AnimateAlpha(float to, float duration);
  engine::TweenHandle AnimateExposure(float to, float duration);
  // From the tint at the call to `to`.
  engine::TweenHandle AnimateTint(const engine::Color& to, float duration);
  engine::TweenHandle AnimateOutlineThickness(float to, float duration);
  engine::TweenHandle AnimatePulse(float from, float to, float duration);

  // `count` flashes of `delay` seconds on and `delay` off; a new call restarts the sequence.
  void TriggerPulse(int count, float delay);

 private:
  engine::Routine PulseRoutine(int count, float delay);

  engine::Ref<engine::Material> clone_;
  std::string textureOverride_;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::BramoMaterialOverrider::ShaderType, "Opaque", "Transparent");
