// Range checks for a component's CheckFields: each appends one problem, naming the field, when a
// value a content file gave lies outside what the class can use.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Bounds shared by the engine's components: a length or size in metres, a time in seconds.
inline constexpr float kMaxContentLength = 10000;
inline constexpr float kMaxContentSeconds = 3600;

// `v` must lie in [min, max] ("must be from 0 to 3600, got -1").
void CheckRange(std::vector<FieldProblem>& problems, const std::string& field, float v, float min, float max);
void CheckCount(std::vector<FieldProblem>& problems, const std::string& field, int v, int min, int max);
// Every coordinate of `v` in [min, max].
void CheckSides(std::vector<FieldProblem>& problems, const std::string& field, const Vec3& v, float min,
                float max);

}  // namespace engine
