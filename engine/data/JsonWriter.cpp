/*
 * Turns live components, assets, objects and scenes into JSON by letting each one walk its own
 * fields past a JsonWriter. The value overloads convert a field and hand it to Put, which decides
 * where it lands; lists and structs recurse with a fresh writer over a local value. ObjectToJson
 * adds the object's own keys around its components and calls itself for children, and SceneToJson
 * does this for each root. References are turned into text or small objects by RefJson, which asks
 * the AssetCache whether a target belongs to a prefab template.
 */
#include "engine/data/JsonWriter.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/Asset.h"

namespace engine {
namespace {

using OJson = nlohmann::ordered_json;

template <int N>
OJson Array(const glm::vec<N, float, glm::defaultp>& v) {
  OJson a = OJson::array();
  for (int i = 0; i < N; ++i) a.push_back(v[i]);
  return a;
}

// With w last this is the four-number form the loader takes back as a quaternion; three numbers
// would be read as Euler degrees.
OJson QuatArray(const Quat& q) {
  return OJson::array({q.x, q.y, q.z, q.w});
}

const std::string* PrefabPathOf(const GameObject& g) {
  // Without an engine or a cache no object counts as a template, so writing still works and
  // references come out as paths.
  AssetCache* cache = Engine::HasCurrent() ? Engine::Current().FindModule<AssetCache>() : nullptr;
  return cache ? cache->PrefabPath(&g) : nullptr;
}

bool InsidePrefab(const GameObject& g) {
  // The cache knows templates by their root alone, so climb to the top before asking.
  const Transform* t = &g.transform();
  while (t->parent()) t = t->parent();
  return PrefabPathOf(t->gameObject()) != nullptr;
}

OJson RefJson(const RefBase& ref, const RefType& type) {
  Object* target = ref.GetObject();
  if (!target) return nullptr;
  if (auto* asset = dynamic_cast<Asset*>(target)) return OJson{{"asset", asset->path()}};
  auto* g = dynamic_cast<GameObject*>(target);
  auto* c = dynamic_cast<Component*>(target);
  const GameObject& owner = g ? *g : c->gameObject();
  // Checked before InsidePrefab, which is also true for a template's root and would turn this
  // reference into null.
  if (const std::string* prefab = PrefabPathOf(owner)) return OJson{{"prefab", *prefab}};
  if (InsidePrefab(owner)) return nullptr;
  std::string path = owner.Path();
  if (c) {
    // The class name is added unless exactly one component fits the field's type. With two fitting
    // colliders on "Ship" the result is "Ship:BoxCollider"; with one it is just "Ship".
    int fits = 0;
    for (const auto& other : owner.components()) fits += type.accepts(other.get()) ? 1 : 0;
    if (fits != 1) path += std::string(":") + c->TypeName();
  }
  return path;
}

}  // namespace

JsonWriter::JsonWriter(OJson& out, bool element, std::span<const std::string_view> reserved)
    : out_(out), element_(element), reserved_(reserved) {
  // A fresh value is null and becomes {}; an object that already holds "type" keeps its keys.
  if (!element_ && !out_.is_object()) out_ = OJson::object();
}

void JsonWriter::Put(const char* name, OJson value) {
  // A list element has no key, so the value replaces the whole output and the name is ignored.
  if (element_)
    out_ = std::move(value);
  else if (std::find(reserved_.begin(), reserved_.end(), name) != reserved_.end())
    out_[std::string("@") + name] = std::move(value);
  else
    out_[name] = std::move(value);
}

void JsonWriter::Visit(const char* name, bool& v) {
  Put(name, v);
}
void JsonWriter::Visit(const char* name, int& v) {
  Put(name, v);
}
void JsonWriter::Visit(const char* name, float& v) {
  Put(name, v);
}
void JsonWriter::Visit(const char* name, std::string& v) {
  Put(name, v);
}
void JsonWriter::Visit(const char* name, Vec2& v) {
  Put(name, Array(v));
}
void JsonWriter::Visit(const char* name, Vec3& v) {
  Put(name, Array(v));
}
void JsonWriter::Visit(const char* name, Vec4& v) {
  Put(name, Array(v));
}
void JsonWriter::Visit(const char* name, Quat& v) {
  Put(name, QuatArray(v));
}
void JsonWriter::Visit(const char* name, Color& v) {
  Put(name, OJson::array({v.r, v.g, v.b, v.a}));
}

void JsonWriter::VisitEnum(const char* name, int& v, std::span<const char* const> names) {
  auto i = static_cast<size_t>(v);
  // A value outside the names is written as its number, so the dump still shows it.
  if (v >= 0 && i < names.size())
    Put(name, names[i]);
  else
    Put(name, v);
}

void JsonWriter::VisitRef(const char* name, RefBase& ref, const RefType& type) {
  Put(name, RefJson(ref, type));
}

void JsonWriter::VisitList(const char* name, ListAccess& list) {
  OJson items = OJson::array();
  for (size_t i = 0; i < list.Size(); ++i) {
    // Each element gets its own value, since an element writer overwrites whatever it points at.
    OJson item;
    JsonWriter element(item, true);
    list.VisitElement(i, element);
    items.push_back(std::move(item));
  }
  Put(name, std::move(items));
}

void JsonWriter::VisitStruct(const char* name, const std::function<void(FieldVisitor&)>& fields) {
  OJson inner = OJson::object();
  JsonWriter writer(inner);
  fields(writer);
  Put(name, std::move(inner));
}

// The caller has already written these keys, so a field called "type" goes to "@type" instead of
// replacing the class name.
constexpr std::string_view kComponentKeys[] = {"type", "enabled"};
constexpr std::string_view kAssetKeys[] = {"type"};

OJson ComponentToJson(Component& component) {
  OJson out = {{"type", component.TypeName()}, {"enabled", component.enabled()}};
  JsonWriter writer(out, false, kComponentKeys);
  component.Fields(writer);
  return out;
}

OJson AssetToJson(Asset& asset) {
  OJson out = {{"type", asset.TypeName()}};
  JsonWriter writer(out, false, kAssetKeys);
  asset.Fields(writer);
  return out;
}

OJson ObjectToJson(const GameObject& object) {
  const Transform& t = object.transform();
  OJson out = {{"name", object.name},
               {"active", object.activeSelf()},
               {"layer", object.layer},
               {"tag", object.tag},
               {"position", Array(t.localPosition())},
               {"rotation", QuatArray(t.localRotation())},
               {"scale", Array(t.localScale())}};
  OJson components = OJson::array();
  // Starts at 1 because component 0 is the Transform, already written as position, rotation and
  // scale.
  for (size_t i = 1; i < object.components().size(); ++i)
    components.push_back(ComponentToJson(*object.components()[i]));
  if (!components.empty()) out["components"] = std::move(components);
  if (t.childCount() > 0) {
    OJson children = OJson::array();
    for (const Transform* child : t.children()) children.push_back(ObjectToJson(child->gameObject()));
    out["children"] = std::move(children);
  }
  return out;
}

OJson SceneToJson(const Scene& scene) {
  OJson objects = OJson::array();
  for (const GameObject* root : scene.GetRootGameObjects()) objects.push_back(ObjectToJson(*root));
  return OJson{{"objects", std::move(objects)}};
}

}  // namespace engine
