// The content loader's field reader and reference setter.
#include "engine/data/FieldReader.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/data/LoadErrors.h"
#include "engine/data/LoadSession.h"
#include "engine/data/SceneDocument.h"

namespace engine::load_detail {

bool IsReserved(std::span<const std::string_view> reserved, std::string_view name) {
  return std::find(reserved.begin(), reserved.end(), name) != reserved.end();
}

// A list element already has its full label in the prefix, such as "Spawner.waves[0]". Otherwise
// the name is added: "speed" gives "Spawner.speed", and a reserved name "type" gives
// "Spawner.@type", the spelling the file must use.
std::string FieldLabel(const std::string& prefix, const char* name, bool element,
                       std::span<const std::string_view> reserved) {
  if (element) return prefix;
  return prefix + (IsReserved(reserved, name) ? ".@" : ".") + name;
}

// Each of these overloads pairs a field type with its read function; Take does the rest, and a
// field the file leaves out keeps its value.
void FieldReader::Visit(const char* n, bool& v) {
  Take(n, v, ReadBool);
}

void FieldReader::Visit(const char* n, int& v) {
  Take(n, v, ReadInt);
}

void FieldReader::Visit(const char* n, float& v) {
  Take(n, v, ReadFloat);
}

void FieldReader::Visit(const char* n, std::string& v) {
  Take(n, v, ReadString);
}

void FieldReader::Visit(const char* n, Vec2& v) {
  Take(n, v, ReadVec<2>);
}

void FieldReader::Visit(const char* n, Vec3& v) {
  Take(n, v, ReadVec<3>);
}

void FieldReader::Visit(const char* n, Vec4& v) {
  Take(n, v, ReadVec<4>);
}

void FieldReader::Visit(const char* n, Quat& v) {
  Take(n, v, ReadQuat);
}

void FieldReader::Visit(const char* n, Color& v) {
  Take(n, v, ReadColor);
}

// Files give an enum by name and v gets the name's position: with names "Idle" and "Run", "Run"
// stores 1. An unknown name or a non-string reports an error and leaves v as it was.
void FieldReader::VisitEnum(const char* n, int& v, std::span<const char* const> names) {
  const Json* j = Find(n);
  if (!j) return;
  std::string list;
  for (const char* name : names) list.append(list.empty() ? "" : ", ").append(name);
  if (!j->is_string()) {
    Fail(n, "expected one of " + list + ", got " + Describe(*j));
    return;
  }
  const std::string& s = j->get_ref<const std::string&>();
  for (size_t i = 0; i < names.size(); ++i)
    if (s == names[i]) {
      v = static_cast<int>(i);
      return;
    }
  Fail(n, "unknown enum name " + Quoted(s) + env_.report.Hint(s, names) + "; expected one of " + list);
}

void FieldReader::VisitRef(const char* n, RefBase& ref, const RefType& type) {
  const Json* j = Find(n);
  if (!j) return;
  // Both null and "" clear the reference, unlike an absent field, which leaves it untouched.
  if (j->is_null() || (j->is_string() && j->get_ref<const std::string&>().empty())) {
    ref.Reset();
    return;
  }
  if (j->is_string()) {
    if (!env_.pathRefs) {
      Fail(n, "a data asset cannot reference scene objects (" + Describe(*j) +
                  "); use {\"prefab\": path} or {\"asset\": path}");
    } else if (env_.refs) {
      // A scene path is not resolved here: it is queued under the field's label with the required
      // type, and ref stays as it is. RefSetter later finds targets by label.
      env_.refs->push_back({Label(n), type, j->get<std::string>(), {}});
    }
    return;
  }
  // The one-key rule sends an object with both "prefab" and "asset", or with anything extra, to
  // the error below.
  if (j->is_object() && j->size() == 1) {
    auto prefab = j->find("prefab");
    auto asset = j->find("asset");
    if (prefab != j->end() && prefab->is_string()) {
      ReadPrefabRef(n, ref, type, prefab->get_ref<const std::string&>());
      return;
    }
    if (asset != j->end() && asset->is_string()) {
      ReadAssetRef(n, ref, type, asset->get_ref<const std::string&>());
      return;
    }
  }
  Fail(n,
       "expected a reference: a path \"Object/Child\", {\"prefab\": path}, {\"asset\": path} or null, got " +
           Describe(*j));
}

void FieldReader::VisitList(const char* n, ListAccess& list) {
  const Json* j = Find(n);
  if (!j) return;
  if (!j->is_array()) {
    Fail(n, "expected a list [...], got " + Describe(*j));
    return;
  }
  // Checked before Resize, so an overlong list is refused before the list grows.
  if (j->size() > LoadLimits::kMaxListLength) {
    Fail(n, std::to_string(j->size()) + " elements; a list holds at most " +
                std::to_string(LoadLimits::kMaxListLength));
    return;
  }
  list.Resize(j->size());
  std::string label = Label(n);
  for (size_t i = 0; i < j->size(); ++i) {
    FieldReader element(env_, (*j)[i], label + "[" + std::to_string(i) + "]");
    list.VisitElement(i, element);
  }
}

void FieldReader::VisitStruct(const char* n, const std::function<void(FieldVisitor&)>& fields) {
  const Json* j = Find(n);
  if (!j) return;
  if (!j->is_object()) {
    Fail(n, "expected an object of fields {...}, got " + Describe(*j));
    return;
  }
  // The empty reserved list means fields inside a struct are spelled without '@'. Finish must
  // follow fields(), which records the names it compares against.
  FieldReader inner(env_, *j, Label(n), {});
  fields(inner);
  inner.Finish();
}

// Reports keys that no visit asked for, so it has to run after all fields are visited. The count
// is a shortcut: with 4 keys, 1 reserved and 3 matched, nothing is left over and the key walk is
// skipped.
void FieldReader::Finish() {
  if (element_ || !value_->is_object()) return;
  size_t reservedHere = 0;
  for (std::string_view r : reserved_) reservedHere += value_->contains(r) ? 1 : 0;
  if (matched_ + reservedHere >= value_->size()) return;
  for (const auto& [key, val] : value_->items()) {
    if (IsReserved(reserved_, key)) continue;
    if (std::find(visited_.begin(), visited_.end(), key) != visited_.end()) continue;
    std::string why = visited_.empty() ? "unknown field (it has no fields)"
                                       : "unknown field" + env_.report.Hint(key, visited_);
    if (key.size() > 1 && key[0] == '@' &&
        std::find(visited_.begin(), visited_.end(), key.substr(1)) != visited_.end())
      why = "unknown field (\"" + key.substr(1) + "\" needs no '@')";
    env_.report.Error(env_.objectPath, prefix_ + "." + key, why);
  }
}

const Json* FieldReader::Find(const char* name) {
  // An element has no key of its own, so its value is the answer whatever the name.
  if (element_) return value_;
  // A field that shares its name with a reserved key is looked up with a leading '@'. Names are
  // recorded even when absent, so Finish can offer them as hints.
  if (IsReserved(reserved_, name))
    visited_.push_back(std::string("@") + name);
  else
    visited_.emplace_back(name);
  auto it = value_->find(visited_.back());
  if (it == value_->end()) return nullptr;
  ++matched_;
  return &*it;
}

void FieldReader::Fail(const char* name, const std::string& what) {
  env_.report.Error(env_.objectPath, Label(name), what);
}

template <class T>
void FieldReader::Take(const char* name, T& v, std::string (*read)(const Json&, T&)) {
  if (const Json* j = Find(name)) {
    std::string why = read(*j, v);
    if (!why.empty()) Fail(name, why);
  }
}

void FieldReader::ReadPrefabRef(const char* n, RefBase& ref, const RefType& type, const std::string& path) {
  std::string why;
  bool reported = false;
  GameObject* root = env_.session.Prefab(path, &why, &reported);
  if (!root) {
    Fail(n, "prefab " + Quoted(path) + ": " + why);
    return;
  }
  int index = -1;
  std::string where = "the root of prefab " + Quoted(path);
  // Pick is given only the components of the prefab's root. A negative index afterwards stands for
  // the root object itself; otherwise it is a position in components().
  if (!Pick(ComponentsOf(*root), type, {}, {}, where.c_str(), &index, &why)) {
    Fail(n, why);
    return;
  }
  ref.Set(index < 0 ? static_cast<Object*>(root) : root->components()[static_cast<size_t>(index)].get());
}

void FieldReader::ReadAssetRef(const char* n, RefBase& ref, const RefType& type, const std::string& path) {
  std::string why;
  bool reported = false;
  Asset* asset = env_.session.AssetAt(path, &why, &reported);
  if (!asset) {
    Fail(n, "asset " + Quoted(path) + ": " + why);
    return;
  }
  if (!type.accepts(asset)) {
    Fail(n, "asset " + Quoted(path) + " is a " + asset->TypeName() + ", not a " + type.name);
    return;
  }
  ref.Set(asset);
}

void RefSetter::VisitRef(const char* n, RefBase& ref, const RefType&) {
  // A label missing from targets_ leaves its reference as it is.
  if (auto it = targets_.find(Label(n)); it != targets_.end()) ref.Set(it->second);
}

void RefSetter::VisitList(const char* n, ListAccess& list) {
  std::string label = Label(n);
  // Walks the list at its current size, without resizing. The index labels must match those built
  // in FieldReader::VisitList, or the lookups by label miss.
  for (size_t i = 0; i < list.Size(); ++i) {
    RefSetter element(targets_, label + "[" + std::to_string(i) + "]", true, {});
    list.VisitElement(i, element);
  }
}

void RefSetter::VisitStruct(const char* n, const std::function<void(FieldVisitor&)>& fields) {
  RefSetter inner(targets_, Label(n), false, {});
  fields(inner);
}

}  // namespace engine::load_detail
