/*
 * Finds the two toon shaders by name and converts colours from sRGB to linear space one channel at
 * a time.
 */
#include "game/util/BramoShaderUtilities.h"

#include <cmath>

namespace game {

const engine::Shader* BramoShaderUtilities::transparentShader() {
  // The first answer is kept for the run, null included, so a shader registered later is not
  // picked up.
  static const engine::Shader* shader = engine::Shader::Find("Shader Graphs/Toon-v4-Transparent");
  return shader;
}

const engine::Shader* BramoShaderUtilities::opaqueShader() {
  static const engine::Shader* shader = engine::Shader::Find("Shader Graphs/Toon-v4");
  return shader;
}

namespace {
// The sRGB curve has a straight part near black and a power above it: 0.5 becomes about 0.214,
// while 0 and 1 stay put.
float LinearChannel(float c) {
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}
}  // namespace

engine::Color LinearFromGamma(const engine::Color& c) {
  return {LinearChannel(c.r), LinearChannel(c.g), LinearChannel(c.b), c.a};
}

}  // namespace game
