/*
 * Copies the scene's sky, horizon and fog fields into global shader properties. Awake remembers
 * the starting horizon and sky colours and sends everything once; SetOverrideColor changes those
 * two fields and sends everything again. ApplyParams does all the sending, so a field changed by
 * other code reaches the shaders only at the next call to it.
 */
#include "game/util/AmbianceManager.h"

#include "engine/render/Shader.h"
#include "game/util/BramoShaderUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {

namespace {
struct AmbianceIds {
  int shadowColor = engine::Shader::PropertyToID("_shadowColor");
  int horizonColor = engine::Shader::PropertyToID("_horizonColor");
  int skyColor = engine::Shader::PropertyToID("_skyColor");
  int horizonLength = engine::Shader::PropertyToID("_horizonLength");
  int horizonShift = engine::Shader::PropertyToID("_horizonShift");
  int fogColor = engine::Shader::PropertyToID("_fogColor");
  int linearFogStart = engine::Shader::PropertyToID("_linearFogStart");
  int linearFogDepth = engine::Shader::PropertyToID("_linearFogDepth");
  int linearFogPow = engine::Shader::PropertyToID("_linearFogPow");
  int verticalFogStart = engine::Shader::PropertyToID("_verticalFogStartHeight");
  int verticalFogDepth = engine::Shader::PropertyToID("_verticalFogDepth");
  int verticalFogBlend = engine::Shader::PropertyToID("_verticalFogBlend");
};

// The ids are looked up once, on the first call, rather than during static initialization, whose
// order across source files is not fixed.
const AmbianceIds& Ids() {
  static const AmbianceIds ids;
  return ids;
}
}  // namespace

void AmbianceManager::Awake() {
  Register();
  // A stray instance stops here, before its own values can replace the global ones.
  if (IsStray()) return;
  // Taken before an override can touch the fields; a later copy could hold a signal colour and
  // leave nothing to restore.
  originalHorizonColor = horizonColor;
  originalSkyColor = skyColor;
  ApplyParams();
}

void AmbianceManager::Fields(engine::FieldVisitor& v) {
  v("shadowColor", shadowColor);
  v("horizonColor", horizonColor);
  v("skyColor", skyColor);
  v("horizonLength", horizonLength);
  v("horizonShift", horizonShift);
  v("fogColor", fogColor);
  v("linearFogStart", linearFogStart);
  v("linearFogDepth", linearFogDepth);
  v("linearFogBlend", linearFogBlend);
  v("verticalFogStart", verticalFogStart);
  v("verticalFogDepth", verticalFogDepth);
  v("verticalFogBlend", verticalFogBlend);
}

void AmbianceManager::ApplyParams() {
  using engine::Shader;
  const AmbianceIds& id = Ids();
  // Sent as it stands, while the horizon, sky and fog colours are converted to linear first.
  Shader::SetGlobalColor(id.shadowColor, shadowColor);
  Shader::SetGlobalColor(id.horizonColor, LinearFromGamma(horizonColor));
  Shader::SetGlobalColor(id.skyColor, LinearFromGamma(skyColor));
  Shader::SetGlobalFloat(id.horizonLength, horizonLength);
  // The sky shader takes the shift with the opposite sign to the one set here.
  Shader::SetGlobalFloat(id.horizonShift, -horizonShift);
  Shader::SetGlobalColor(id.fogColor, LinearFromGamma(fogColor));
  Shader::SetGlobalFloat(id.linearFogStart, linearFogStart);
  Shader::SetGlobalFloat(id.linearFogDepth, linearFogDepth);
  // The blend field feeds the property named "_linearFogPow", so the two names have to be matched
  // by hand.
  Shader::SetGlobalFloat(id.linearFogPow, linearFogBlend);
  Shader::SetGlobalFloat(id.verticalFogStart, verticalFogStart);
  Shader::SetGlobalFloat(id.verticalFogDepth, verticalFogDepth);
  Shader::SetGlobalFloat(id.verticalFogBlend, verticalFogBlend);
}

void AmbianceManager::SetOverrideColor(ColorOverride cOverride) {
  if (cOverride == ColorOverride::Default) {
    horizonColor = originalHorizonColor;
    skyColor = originalSkyColor;
  } else {
    // Only the working fields change, not the remembered colours, so several overrides in a row
    // followed by Default still end at the colours of creation. The override colour passes through
    // the same linear conversion as the fields it replaces.
    horizonColor = skyColor = OverrideColor(cOverride);
  }
  ApplyParams();
}

void AmbianceManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // The fog's depths and blends divide and raise the fog's distance in the shader.
  bounds::Range(problems, "linearFogDepth", linearFogDepth, 0.001f, 100000.0f);
  bounds::Range(problems, "linearFogBlend", linearFogBlend, 0.001f, 100.0f);
  bounds::Range(problems, "verticalFogDepth", verticalFogDepth, 0.0f, 100000.0f);
  bounds::Range(problems, "verticalFogBlend", verticalFogBlend, 0.001f, 100.0f);
}

}  // namespace game
