// Range checks for a component's CheckFields.
#include "engine/core/FieldChecks.h"

#include <cstdio>
#include <string>

namespace engine {

namespace {

// The %g format keeps six significant digits and drops trailing zeros, so a bound of 3600 reads
// "3600" in a message, not "3600.000000".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

void CheckRange(std::vector<FieldProblem>& problems, const std::string& field, float v, float min,
                float max) {
  // Both bounds are accepted. Testing for inside rather than outside also catches NaN, since its
  // comparisons are false and it falls through to be reported.
  if (v >= min && v <= max) return;
  problems.push_back({field, "must be from " + Number(min) + " to " + Number(max) + ", got " + Number(v)});
}

void CheckCount(std::vector<FieldProblem>& problems, const std::string& field, int v, int min, int max) {
  if (v >= min && v <= max) return;
  problems.push_back({field, "must be from " + std::to_string(min) + " to " + std::to_string(max) + ", got " +
                                 std::to_string(v)});
}

void CheckSides(std::vector<FieldProblem>& problems, const std::string& field, const Vec3& v, float min,
                float max) {
  // One entry covers the whole vector however many sides fail, so the message prints all three
  // values.
  if (v.x >= min && v.x <= max && v.y >= min && v.y <= max && v.z >= min && v.z <= max) return;
  problems.push_back({field, "each side must be from " + Number(min) + " to " + Number(max) + ", got [" +
                                 Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "]"});
}

}  // namespace engine
