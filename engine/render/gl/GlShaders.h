// The renderer's GLSL ES 3.00 programs: toon (opaque and transparent) with its outline shell, unlit,
// the gradient sky, the animated sea, particles and lines, and the 2D overlay.
#pragma once

#include <string>

#include "engine/render/gl/RenderPlan.h"

namespace engine {

struct GlProgramSource {
  std::string vertex;
  std::string fragment;
};

// The sources of one program, as "#version 300 es" text (see AdaptShaderSource for desktop GL).
GlProgramSource ProgramSource(ProgramKind kind);

}  // namespace engine
