/*
 * Collects renderers once in Awake, then SetColorOverride walks that list and writes a pulse
 * strength and a pulse colour to each one's own material. Awake has to run first, since with an
 * empty list an override reaches nothing.
 */
#include "game/util/ColorBoxController.h"

#include "engine/core/GameObject.h"
#include "game/util/BramoShaderUtilities.h"

namespace game {

void ColorBoxController::Awake() {
  renderers.clear();
  std::vector<engine::MeshRenderer*> meshes;
  std::vector<engine::SkinnedMeshRenderer*> skinned;
  gameObject().GetComponentsInChildren(meshes, true);
  gameObject().GetComponentsInChildren(skinned, true);
  for (engine::Renderer* r : meshes) renderers.emplace_back(r);
  for (engine::Renderer* r : skinned) renderers.emplace_back(r);
  // Registering with the debug colour controller, when first started, waits for that controller.
}

void ColorBoxController::SetColorOverride(ColorOverride cOverride) {
  using Toon = BramoShaderUtilities::BramoToonKeywords;
  const bool on = cOverride != ColorOverride::Default;
  const engine::Color color = on ? OverrideColor(cOverride) : engine::Color::White();
  for (const engine::Ref<engine::Renderer>& ref : renderers) {
    engine::Renderer* renderer = ref.Get();
    // The list is not refreshed after Awake, so a renderer gone since then shows up here as null.
    if (!renderer) continue;
    engine::Material* own = renderer->material();
    if (!own) continue;
    own->SetFloat(Toon::pulse, on ? 1.0f : 0.0f);
    own->SetColor(Toon::pulseColor, color);
  }
}

}  // namespace game
