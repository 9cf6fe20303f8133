// The content loader's JSON values: message text and the readers of one value each.
#include "engine/data/LoadValues.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine::load_detail {

// Cutting by bytes can split a UTF-8 character, and dump() would throw on the broken rest by
// default. The replace handler puts a replacement character there instead.
std::string Quoted(std::string_view s) {
  if (s.size() <= kMaxShown) return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
  return Json(std::string(s.substr(0, kMaxShown))).dump(-1, ' ', false, Json::error_handler_t::replace) +
         "... (" + std::to_string(s.size()) + " characters)";
}

std::string Shown(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  return std::string(s.substr(0, max)) + "... (" + std::to_string(s.size()) + " characters)";
}

std::string Describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
      // The limit counts the quotes, so 40 plain characters still fit. Fifty of them dump to 52
      // and are cut to the opening quote, 39 characters and the closing ...".
      if (s.size() > 42) s = s.substr(0, 40) + "...\"";
      return s;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return j.dump();
    case Json::value_t::array:
      return j.empty() ? "an empty array" : "an array of " + std::to_string(j.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "a binary value";
  }
}

// Fills a table, stored row by row, where cell (i, j) holds the edits between the first i
// characters of `a` and the first j of `b`. The last cell is the answer.
size_t EditDistance(std::string_view a, std::string_view b) {
  // The casts are needed because tolower() is undefined for a negative char, which bytes of UTF-8
  // text can be.
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  size_t w = b.size() + 1;
  std::vector<size_t> d((a.size() + 1) * w);
  // Against an empty name, the distance is the number of characters to remove or add.
  for (size_t i = 0; i <= a.size(); ++i) d[i * w] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      // In order: drop a character of `a`, add one of `b`, or replace one, which is free when they
      // match.
      size_t best = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1, d[(i - 1) * w + j - 1] + cost});
      // For "Lable" and "Label" the last two characters are crossed, so the cell takes the
      // distance of "Lab" to "Lab" plus 1, giving 1 instead of 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        best = std::min(best, d[(i - 2) * w + j - 2] + 1);
      d[i * w + j] = best;
    }
  }
  return d[a.size() * w + b.size()];
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part. The
// parts are views into `s`, so its characters must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool IsGameObjectType(const RefType& type) {
  return std::string_view(type.name) == GameObject::kTypeName;
}

std::string ReadBool(const Json& j, bool& v) {
  if (!j.is_boolean()) return "expected true or false, got " + Describe(j);
  v = j.get<bool>();
  return {};
}

std::string ReadInt(const Json& j, int& v) {
  // Unsigned comes first because is_number_integer() is true for these as well, and a value above
  // the int64_t range would wrap when read as signed.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT_MAX)) return "integer out of range: " + j.dump();
    v = static_cast<int>(u);
    return {};
  }
  if (j.is_number_integer()) {
    auto i = j.get<int64_t>();
    if (i < INT_MIN || i > INT_MAX) return "integer out of range: " + j.dump();
    v = static_cast<int>(i);
    return {};
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // A whole number written as 3.0 is accepted; 3.5 or 1e12 falls through to the message below.
    // The range test comes before the cast, which is undefined for values an int cannot hold.
    if (d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) {
      v = static_cast<int>(d);
      return {};
    }
  }
  return "expected an integer, got " + Describe(j);
}

std::string ReadFloat(const Json& j, float& v) {
  if (!j.is_number()) return "expected a number, got " + Describe(j);
  auto f = static_cast<float>(j.get<double>());
  // A number such as 1e39 fits a double but not a float, so finiteness is tested after narrowing,
  // and `v` keeps its old value on failure.
  if (!std::isfinite(f)) return "number out of range: " + j.dump();
  v = f;
  return {};
}

std::string ReadString(const Json& j, std::string& v) {
  if (!j.is_string()) return "expected a string, got " + Describe(j);
  v = j.get_ref<const std::string&>();
  return {};
}

// `n` numbers from an array of exactly that size.
bool ReadNumbers(const Json& j, float* out, size_t n) {
  // The size is tested before anything is written, so callers can try 3 and then 4 numbers on one
  // buffer. A bad element further on leaves `out` partly filled.
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = static_cast<float>(j[i].get<double>());
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

std::string ReadQuat(const Json& j, Quat& v) {
  float f[4];
  if (ReadNumbers(j, f, 3)) {
    v = Euler(f[0], f[1], f[2]);
    return {};
  }
  if (ReadNumbers(j, f, 4)) {
    Quat q;
    q.x = f[0];
    q.y = f[1];
    q.z = f[2];
    q.w = f[3];
    // Any other length is scaled to 1: [0, 0, 0, 2] becomes [0, 0, 0, 1]. Near zero the division
    // would have no usable result, hence the refusal.
    float length = glm::length(q);
    if (length < 1e-6f) return "a quaternion cannot be [0, 0, 0, 0]";
    // Unit ones are kept exactly, so a dump loads back bit for bit.
    v = std::fabs(length - 1) < 1e-6f ? q : q / length;
    return {};
  }
  return "expected [x, y, z] Euler degrees or a quaternion [x, y, z, w], got " + Describe(j);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ReadColor(const Json& j, Color& v) {
  const std::string expected = "expected [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\", got ";
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return expected + Describe(j);
    float ch[4] = {1, 1, 1, 1};
    // Seven characters give three rounds and nine give four. "#FF8000" reads as 1, 128/255 and 0,
    // and alpha keeps its initial 1.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
      if (hi < 0 || lo < 0) return expected + Describe(j);
      ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    v = Color(ch[0], ch[1], ch[2], ch[3]);
    return {};
  }
  // The ones give a three-number colour full alpha, which then also passes the range check below.
  float f[4] = {1, 1, 1, 1};
  if (!ReadNumbers(j, f, 3) && !ReadNumbers(j, f, 4)) return expected + Describe(j);
  for (float c : f)
    if (c < 0 || c > 1)
      return "colour channels go from 0 to 1, got " + j.dump() + " (use \"#RRGGBB\" for 0..255)";
  v = Color(f[0], f[1], f[2], f[3]);
  return {};
}

}  // namespace engine::load_detail
