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
#include "engine/data/SceneLoader.h"

namespace engine::load_detail {

using Json = nlohmann::json;

// ---------------------------------------------------------------- text

// `s` as a JSON string; one longer than kMaxShown characters shows its start and its length.
inline constexpr size_t kMaxShown = 80;
std::string Quoted(std::string_view s);
// `s` itself, or its first `max` characters and its length when it is longer.
std::string Shown(std::string_view s, size_t max = kMaxShown);

// How a wrong value reads in a message: strings quoted, containers by their kind.
std::string Describe(const Json& j);

// Edits between two names, ignoring case; a swap of two neighbours is one edit ("Lable" → "Label").
size_t EditDistance(std::string_view a, std::string_view b);

// " (did you mean "speed"?)" for a near miss among `options`, else nothing. Only names of up
// to kMaxSuggestLength characters and the first kMaxSuggestOptions options are compared, so
// the cost is bounded whatever the content holds.
template <class Range>
std::string Suggest(std::string_view word, const Range& options) {
  if (word.size() > LoadLimits::kMaxSuggestLength) return {};
  size_t best = std::max<size_t>(1, word.size() / 3) + 1;
  std::string_view pick;
  size_t compared = 0;
  for (const auto& option : options) {
    if (++compared > LoadLimits::kMaxSuggestOptions) break;
    std::string_view o(option);
    // The distance is at least the difference in length.
    size_t gap = o.size() > word.size() ? o.size() - word.size() : word.size() - o.size();
    if (gap >= best) continue;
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
