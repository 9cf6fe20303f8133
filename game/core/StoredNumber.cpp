/*
 * Reads whole numbers back from the store. ReadStoredInt sorts out a missing key or a wrong type,
 * and the two loaders build on it, one narrowing to an int range and the other to a flag.
 */
#include "game/core/StoredNumber.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

namespace game {

std::optional<std::int64_t> ReadStoredInt(std::string_view owner, std::string_view key) {
  using Type = engine::KeyValueStore::Type;
  switch (engine::Prefs::TypeOf(key)) {
    case Type::kAbsent:
      return std::nullopt;
    case Type::kInt:
      return engine::Prefs::GetInt64(key);
    case Type::kFloat:
    case Type::kString:
      break;
  }
  std::string why(owner);
  why += " reads a whole number there";
  engine::Prefs::Reject(key, why);
  return std::nullopt;
}

int LoadStoredInt(std::string_view owner, std::string_view key, int def, int min, int max) {
  const std::optional<std::int64_t> stored = ReadStoredInt(owner, key);
  if (!stored) return def;
  // Clamped at 64 bits before the cast. With a range of 0 to 100, a stored 4294967301 becomes 100;
  // cast first, it would wrap to a plausible 5.
  const int value = static_cast<int>(std::clamp<std::int64_t>(*stored, min, max));
  if (value != *stored) {
    std::string line(owner);
    line += ": stored '";
    line += key;
    line += "' holds " + std::to_string(*stored) + "; read as " + std::to_string(value);
    engine::LogWarning(line);
  }
  return value;
}

bool LoadStoredFlag(std::string_view owner, std::string_view key) {
  const std::optional<std::int64_t> stored = ReadStoredInt(owner, key);
  if (!stored) return false;
  // A stored 2, say, is rejected below rather than taken as true.
  if (*stored == 0 || *stored == 1) return *stored == 1;
  std::string why(owner);
  why += " reads a flag of 0 or 1 there";
  engine::Prefs::Reject(key, why);
  return false;
}

}  // namespace game
