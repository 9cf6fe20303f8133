// The content loader's JSON values: readers that fill one field from one value, and how
// names and wrong values read in its messages.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine::load_detail {

using Json = nlohmann::json;

// ---------------------------------------------------------------- text

std::string Quoted(std::string_view s);

// How a wrong value reads in a message: strings quoted, containers by their kind.
std::string Describe(const Json& j);

// Edits between two names, ignoring case; a swap of two neighbours is one edit ("Lable" → "Label").
size_t EditDistance(std::string_view a, std::string_view b);

// " (did you mean "speed"?)" for a near miss among `options`, else nothing.
template <class Range>
std::string Suggest(std::string_view word, const Range& options) {
  size_t best = std::max<size_t>(1, word.size() / 3) + 1;
  std::string_view pick;
  for (const auto& option : options) {
    std::string_view o(option);
    size_t d = EditDistance(word, o);
    if (d < best && o != word) {
      best = d;
      pick = o;
    }
  }
  return pick.empty() ? std::string() : " (did you mean " + Quoted(pick) + "?)";
}

std::vector<std::string_view> Split(std::string_view s, char sep);

bool IsGameObjectType(const RefType& type);

// ---------------------------------------------------------------- values
// Each reader returns an empty string on success, else what was wrong.

std::string ReadBool(const Json& j, bool& v);
std::string ReadInt(const Json& j, int& v);
std::string ReadFloat(const Json& j, float& v);
std::string ReadString(const Json& j, std::string& v);

// `n` numbers from an array of exactly that size.
bool ReadNumbers(const Json& j, float* out, size_t n);

template <int N>
std::string ReadVec(const Json& j, glm::vec<N, float, glm::defaultp>& v) {
  static constexpr const char* kShapes[] = {"", "", "[x, y]", "[x, y, z]", "[x, y, z, w]"};
  float f[N];
  if (!ReadNumbers(j, f, N)) return std::string("expected ") + kShapes[N] + ", got " + Describe(j);
  for (int i = 0; i < N; ++i) v[i] = f[i];
  return {};
}

std::string ReadQuat(const Json& j, Quat& v);
std::string ReadColor(const Json& j, Color& v);

}  // namespace engine::load_detail
