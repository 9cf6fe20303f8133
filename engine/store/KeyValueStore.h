// Player settings and progress as typed key-value pairs. Reads are served from an in-memory cache;
// changes are written to storage in one batch per Save. Prefs is the game-wide handle to the bound store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  enum class Type { kAbsent, kInt, kFloat, kString };

  bool HasKey(std::string_view key) const;
  Type TypeOf(std::string_view key) const;
  // A key holding a value of another type reads as absent: callers get their default back. Whole numbers
  // are kept at 64 bits; GetInt saturates one outside the int range to INT_MIN or INT_MAX.
  int GetInt(std::string_view key, int def = 0) const;
  std::int64_t GetInt64(std::string_view key, std::int64_t def = 0) const;
  float GetFloat(std::string_view key, float def = 0) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;

  // Writing the value a key already holds (same type, same bits) leaves the store clean.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Sets the key's stored value aside because its reader cannot use it: logs one warning naming the key
  // and `why`, and the key reads as absent from now on. The next Save copies the row as stored into the
  // kv_rejected table and removes it from kv in the same transaction as the other changes, so a default
  // written in its place never overwrites the only copy. Rows a build cannot read at all (an unknown type
  // tag, NULL or text where a number belongs) are set aside the same way while the store loads.
  void Reject(std::string_view key, std::string_view why);
  // Whether a row under `key` was set aside since the store was opened: it reads as absent, but it was
  // there, so a reader that checks keys stored together does not report it missing a second time.
  bool WasSetAside(std::string_view key) const;

  bool Dirty() const { return cleared_ || !changed_.empty() || !rejected_.empty(); }
  // Every key with its value, one "key = value" line each in key order (floats with nine digits,
  // strings quoted): the store's state as text, to compare two runs.
  std::string Describe() const;

  // Writes every change since the last successful Save as one transaction; does nothing when clean.
  virtual void Save() = 0;
  // Save, then make everything durable on disk; for pause and quit.
  virtual void Checkpoint() = 0;

 protected:
  // monostate marks a key deleted since the last Save; it leaves the cache once the delete is saved.
  using Value = std::variant<std::monostate, std::int64_t, float, std::string>;
  struct Slot {
    Value value;
    bool changed = false;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;
  using Entry = Map::value_type;

  KeyValueStore() = default;

  struct Rejection {
    std::string key;
    std::string why;
  };

  // What a Save has to write: first set aside the rejected rows, then clear everything if DeleteAll was
  // called, then each changed entry (a monostate value means delete that key).
  const std::vector<Rejection>& Rejections() const { return rejected_; }
  bool ClearPending() const { return cleared_; }
  const std::vector<Entry*>& Changes() const { return changed_; }
  // The pending changes reached storage: the cache becomes clean.
  void MarkSaved();

  // Fills the cache from storage without marking anything changed.
  void LoadEntry(std::string key, Value value);
  // A stored row this build cannot read: logged and set aside at the next Save, never loaded.
  void RejectRow(std::string key, std::string_view stored, std::string_view why);
  void ResetCache();

 private:
  const Value* Find(std::string_view key) const;
  void MarkChanged(Entry& entry);

  Map entries_;
  // Pointers into entries_: unordered_map nodes keep their address until erased.
  std::vector<Entry*> changed_;
  std::vector<Rejection> rejected_;
  // Every key set aside since the store was opened; a handful at most, looked up while loading.
  std::vector<std::string> set_aside_;
  bool cleared_ = false;
};

// The store the whole game reads and writes. Main thread only. With no store bound, reads return the
// caller's default and writes are dropped; the first such call logs a warning.
class Prefs {
 public:
  static void Bind(KeyValueStore* store);
  static KeyValueStore* Bound() { return store_; }

  static bool HasKey(std::string_view key);
  static KeyValueStore::Type TypeOf(std::string_view key);
  static int GetInt(std::string_view key, int def = 0);
  static std::int64_t GetInt64(std::string_view key, std::int64_t def = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float def = 0);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view def = "");
  static void SetString(std::string_view key, std::string_view value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Reject(std::string_view key, std::string_view why);
  static bool WasSetAside(std::string_view key);
  static void Save();
  static void Checkpoint();
  static bool Dirty();
  // The bound store's Describe; empty with none bound.
  static std::string Describe();

 private:
  static KeyValueStore* Store();

  static inline KeyValueStore* store_ = nullptr;
  static inline bool warned_unbound_ = false;
};

}  // namespace engine
