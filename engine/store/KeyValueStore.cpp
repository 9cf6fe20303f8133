/*
 * Keeps typed settings in memory under string keys and tracks which entries differ from what was
 * last saved. Setters, deletes and rejections put the entry on a change list; a removed key stays
 * behind as an empty value until MarkSaved drops it, so a save can still see the removal. Reads
 * give the caller's default when the key is absent or holds another type. Prefs forwards the same
 * operations to whichever store was bound last, and works without one by returning defaults and
 * dropping writes.
 */
#include "engine/store/KeyValueStore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

const KeyValueStore::Value* KeyValueStore::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.value;
}

// An entry emptied by DeleteKey or Reject remains in entries_ until MarkSaved, so being found is
// not enough to count as present.
bool KeyValueStore::HasKey(std::string_view key) const {
  const Value* v = Find(key);
  return v != nullptr && !std::holds_alternative<std::monostate>(*v);
}

KeyValueStore::Type KeyValueStore::TypeOf(std::string_view key) const {
  const Value* v = Find(key);
  if (v == nullptr) return Type::kAbsent;
  if (std::holds_alternative<std::int64_t>(*v)) return Type::kInt;
  if (std::holds_alternative<float>(*v)) return Type::kFloat;
  if (std::holds_alternative<std::string>(*v)) return Type::kString;
  return Type::kAbsent;
}

// Values are held as 64-bit and clamped here rather than wrapped: with a 32-bit int, a stored
// 5000000000 reads as 2147483647. A float or string under the key is not converted; the default is
// returned.
int KeyValueStore::GetInt(std::string_view key, int def) const {
  const Value* v = Find(key);
  const std::int64_t* i = v ? std::get_if<std::int64_t>(v) : nullptr;
  if (!i) return def;
  return static_cast<int>(
      std::clamp<std::int64_t>(*i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::int64_t KeyValueStore::GetInt64(std::string_view key, std::int64_t def) const {
  const Value* v = Find(key);
  const std::int64_t* i = v ? std::get_if<std::int64_t>(v) : nullptr;
  return i ? *i : def;
}

float KeyValueStore::GetFloat(std::string_view key, float def) const {
  const Value* v = Find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : def;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view def) const {
  const Value* v = Find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(def);
}

// The flag keeps an entry on changed_ at most once, however often it is written between saves.
// MarkSaved depends on this, since it may erase an entry it visits. The list holds raw pointers,
// so an entry's address must stay fixed while it is listed.
void KeyValueStore::MarkChanged(Entry& entry) {
  if (entry.second.changed) return;
  entry.second.changed = true;
  changed_.push_back(&entry);
}

void KeyValueStore::SetInt(std::string_view key, int value) {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // An equal value returns early and leaves the entry unchanged, but only when the type matches
    // too: SetInt(3) over a stored float 3.0 replaces it and marks a change. A deleted entry
    // matches no type, so it is simply filled again.
    const std::int64_t* cur = std::get_if<std::int64_t>(&it->second.value);
    if (cur && *cur == value) return;
  } else {
    it = entries_.emplace(std::string(key), Slot{}).first;
  }
  it->second.value = std::int64_t{value};
  MarkChanged(*it);
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // Bitwise, so NaN counts as unchanged and -0 as a change.
    const float* cur = std::get_if<float>(&it->second.value);
    if (cur && std::bit_cast<std::uint32_t>(*cur) == std::bit_cast<std::uint32_t>(value)) return;
  } else {
    it = entries_.emplace(std::string(key), Slot{}).first;
  }
  it->second.value = value;
  MarkChanged(*it);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) it = entries_.emplace(std::string(key), Slot{}).first;
  Value& slot = it->second.value;
  if (auto* cur = std::get_if<std::string>(&slot)) {
    if (*cur == value) return;
    cur->assign(value);  // reuses the old buffer when it fits
  } else {
    slot.emplace<std::string>(value);
  }
  MarkChanged(*it);
}

// Deleting an absent or already deleted key marks nothing.
void KeyValueStore::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end() || std::holds_alternative<std::monostate>(it->second.value)) return;
  it->second.value = std::monostate{};
  MarkChanged(*it);
}

namespace {

// A value as Describe and the log lines show it.
void AppendValue(std::string& out,
                 const std::variant<std::monostate, std::int64_t, float, std::string>& value) {
  if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
    out += std::to_string(*i);
  } else if (const float* f = std::get_if<float>(&value)) {
    char number[32];
    // Nine significant digits are enough to tell any two floats apart, so 0.1f shows as
    // 0.100000001.
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(*f));
    out += number;
  } else if (const std::string* str = std::get_if<std::string>(&value)) {
    out += '"' + *str + '"';
  }
}

}  // namespace

// Sets aside a value that was read but is unusable. The text is built before the value is emptied,
// and a second call for the same key finds it empty and does nothing, so it is logged and listed
// once.
void KeyValueStore::Reject(std::string_view key, std::string_view why) {
  auto it = entries_.find(key);
  if (it == entries_.end() || std::holds_alternative<std::monostate>(it->second.value)) return;
  std::string stored;
  AppendValue(stored, it->second.value);
  RejectRow(std::string(key), stored, why);
  it->second.value = std::monostate{};
  MarkChanged(*it);
}

void KeyValueStore::RejectRow(std::string key, std::string_view stored, std::string_view why) {
  std::string line = "Stored value of '";
  line += key;
  line += "' (";
  line += stored;
  line += ") cannot be used: ";
  line += why;
  line += "; it is set aside in kv_rejected and reads as absent";
  LogWarning(line);
  // Copied here first because the next line moves key away. The two lists live differently:
  // MarkSaved empties rejected_, while set_aside_ lasts until ResetCache.
  set_aside_.push_back(key);
  rejected_.push_back({std::move(key), std::string(why)});
}

bool KeyValueStore::WasSetAside(std::string_view key) const {
  return std::find(set_aside_.begin(), set_aside_.end(), key) != set_aside_.end();
}

void KeyValueStore::DeleteAll() {
  if (entries_.empty()) return;
  // The pointers in changed_ refer to nodes of entries_, so they go first. Single deletions are
  // not listed here; cleared_ alone records that everything went, and entries set afterwards are
  // listed as usual.
  changed_.clear();
  entries_.clear();
  cleared_ = true;
}

// To be called once the pending changes are stored, as it forgets them: emptied entries are erased
// for good and the rest become unchanged.
void KeyValueStore::MarkSaved() {
  for (Entry* e : changed_) {
    if (std::holds_alternative<std::monostate>(e->second.value)) {
      entries_.erase(entries_.find(e->first));
    } else {
      e->second.changed = false;
    }
  }
  changed_.clear();
  rejected_.clear();
  cleared_ = false;
}

// Puts a value in without listing it as changed, unlike the setters.
void KeyValueStore::LoadEntry(std::string key, Value value) {
  entries_.insert_or_assign(std::move(key), Slot{std::move(value)});
}

void KeyValueStore::ResetCache() {
  entries_.clear();
  changed_.clear();
  rejected_.clear();
  set_aside_.clear();
  cleared_ = false;
}

// Keeps only the pointer, so the store must outlive its use here or be replaced by another Bind.
// Each Bind, even with null, allows the unbound warning to appear once more.
void Prefs::Bind(KeyValueStore* store) {
  store_ = store;
  warned_unbound_ = false;
}

// Nearly every Prefs call gets its store here and must handle null; the warning is given once, not
// on each call.
KeyValueStore* Prefs::Store() {
  if (store_ == nullptr && !warned_unbound_) {
    warned_unbound_ = true;
    LogWarning("Prefs used with no store bound: reads return defaults and writes are dropped");
  }
  return store_;
}

bool Prefs::HasKey(std::string_view key) {
  KeyValueStore* s = Store();
  return s && s->HasKey(key);
}

KeyValueStore::Type Prefs::TypeOf(std::string_view key) {
  KeyValueStore* s = Store();
  return s ? s->TypeOf(key) : KeyValueStore::Type::kAbsent;
}

int Prefs::GetInt(std::string_view key, int def) {
  KeyValueStore* s = Store();
  return s ? s->GetInt(key, def) : def;
}

std::int64_t Prefs::GetInt64(std::string_view key, std::int64_t def) {
  KeyValueStore* s = Store();
  return s ? s->GetInt64(key, def) : def;
}

void Prefs::SetInt(std::string_view key, int value) {
  if (KeyValueStore* s = Store()) s->SetInt(key, value);
}

float Prefs::GetFloat(std::string_view key, float def) {
  KeyValueStore* s = Store();
  return s ? s->GetFloat(key, def) : def;
}

void Prefs::SetFloat(std::string_view key, float value) {
  if (KeyValueStore* s = Store()) s->SetFloat(key, value);
}

std::string Prefs::GetString(std::string_view key, std::string_view def) {
  KeyValueStore* s = Store();
  return s ? s->GetString(key, def) : std::string(def);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  if (KeyValueStore* s = Store()) s->SetString(key, value);
}

void Prefs::DeleteKey(std::string_view key) {
  if (KeyValueStore* s = Store()) s->DeleteKey(key);
}

void Prefs::DeleteAll() {
  if (KeyValueStore* s = Store()) s->DeleteAll();
}

void Prefs::Reject(std::string_view key, std::string_view why) {
  if (KeyValueStore* s = Store()) s->Reject(key, why);
}

bool Prefs::WasSetAside(std::string_view key) {
  KeyValueStore* s = Store();
  return s && s->WasSetAside(key);
}

void Prefs::Save() {
  if (KeyValueStore* s = Store()) s->Save();
}

void Prefs::Checkpoint() {
  if (KeyValueStore* s = Store()) s->Checkpoint();
}

bool Prefs::Dirty() {
  // Asked every frame by the loop; an unbound store is simply never dirty, so this does not warn.
  return store_ != nullptr && store_->Dirty();
}

// Sorts pointers to the entries by key, so the text does not depend on the container's order and
// no value is copied for sorting. Emptied entries are left out.
std::string KeyValueStore::Describe() const {
  std::vector<const Entry*> live;
  live.reserve(entries_.size());
  for (const Entry& e : entries_)
    if (!std::holds_alternative<std::monostate>(e.second.value)) live.push_back(&e);
  std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->first < b->first; });
  std::string out;
  for (const Entry* e : live) {
    out += e->first;
    out += " = ";
    AppendValue(out, e->second.value);
    out += '\n';
  }
  return out;
}

// Reads store_ directly, so describing an unbound Prefs gives an empty string without using up the
// one warning.
std::string Prefs::Describe() {
  return store_ ? store_->Describe() : std::string();
}

}  // namespace engine
