// ColorOverride: the signal colours the debug tools paint the sky, the ship and the sea
// with, so each stands out in recordings; Default is white and means no override.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace game {

// Stored by value in the debug settings: keep the numbers.
enum class ColorOverride { Default = 0, Green = 1, Blue = 2, Magenta = 3 };

// The colour of an override; Default (and anything unknown) is white.
constexpr engine::Color OverrideColor(ColorOverride c) {
  switch (c) {
    case ColorOverride::Green:
      return {0.0f, 177.0f / 255.0f, 64.0f / 255.0f, 1.0f};
    case ColorOverride::Blue:
      return {0.0f, 0.0f, 1.0f, 1.0f};
    case ColorOverride::Magenta:
      return {1.0f, 0.0f, 1.0f, 1.0f};
    case ColorOverride::Default:
      break;
  }
  return engine::Color::White();
}

}  // namespace game

ENGINE_ENUM_NAMES(game::ColorOverride, "Default", "Green", "Blue", "Magenta");
