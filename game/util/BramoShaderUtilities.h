// BramoShaderUtilities: the opaque and transparent toon shaders and the property ids
// of the toon material and its outline pass, interned once for the whole run.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Shader.h"

namespace game {

class BramoShaderUtilities {
 public:
  // Looked up by name on first use; null (warned once by the engine) when not registered,
  // and materials switched to a missing shader draw with the engine's error look.
  static const engine::Shader* transparentShader();
  static const engine::Shader* opaqueShader();

  // Ids of the toon material's properties. Property ids never change during a run, and
  // the registry behind PropertyToID is safe to use while statics are initialised.
  struct BramoToonKeywords {
    static inline const int tint = engine::Shader::PropertyToID("_tint");
    static inline const int texture = engine::Shader::PropertyToID("_tex");
    // The shader calls it alpha override; the game uses it as a mask colour.
    static inline const int maskColor = engine::Shader::PropertyToID("_alphaOverride");
    static inline const int exposure = engine::Shader::PropertyToID("_exposure");
    static inline const int alpha = engine::Shader::PropertyToID("_alpha");
    static inline const int pulse = engine::Shader::PropertyToID("_pulse");
    static inline const int pulseColor = engine::Shader::PropertyToID("_pulseColor");
  };

  // Ids of the outline pass.
  struct BramoPassKeywords {
    static inline const int outlineColor = engine::Shader::PropertyToID("_outlineColor");
    static inline const int outlineThickness = engine::Shader::PropertyToID("_outlineThickness");
  };
};

// An sRGB-encoded colour in linear space (alpha unchanged): the sky and fog shaders
// blend in linear space while editors pick colours in sRGB.
engine::Color LinearFromGamma(const engine::Color& c);

}  // namespace game
