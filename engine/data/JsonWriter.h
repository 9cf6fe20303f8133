// JsonWriter: fields written back as JSON in the form content files use, for the
// debug inspector and for scene dumps that load again.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "engine/core/Fields.h"

namespace engine {

class Asset;
class Component;
class GameObject;
class Scene;

// Writes each visited field into a JSON object (or, for a list element, one value).
// References become "Object/Path" or "Object/Path:Type", {"prefab": path} or
// {"asset": path}; a reference it cannot express (into a prefab's insides) becomes null.
class JsonWriter final : public FieldVisitor {
 public:
  // `reserved` keys of the object belong to the caller; fields of those names are written "@name".
  explicit JsonWriter(nlohmann::ordered_json& out, bool element = false,
                      std::span<const std::string_view> reserved = {});

  void Visit(const char* name, bool& v) override;
  void Visit(const char* name, int& v) override;
  void Visit(const char* name, float& v) override;
  void Visit(const char* name, std::string& v) override;
  void Visit(const char* name, Vec2& v) override;
  void Visit(const char* name, Vec3& v) override;
  void Visit(const char* name, Vec4& v) override;
  void Visit(const char* name, Quat& v) override;
  void Visit(const char* name, Color& v) override;
  void VisitEnum(const char* name, int& v, std::span<const char* const> names) override;
  void VisitRef(const char* name, RefBase& ref, const RefType& type) override;
  void VisitList(const char* name, ListAccess& list) override;
  void VisitStruct(const char* name, const std::function<void(FieldVisitor&)>& fields) override;

 private:
  void Put(const char* name, nlohmann::ordered_json value);
  nlohmann::ordered_json& out_;
  bool element_;
  std::span<const std::string_view> reserved_;
};

// {"type": ..., "enabled": ..., fields...}
nlohmann::ordered_json ComponentToJson(Component& component);
// {"type": ..., fields...}
nlohmann::ordered_json AssetToJson(Asset& asset);
// One object of a scene file, its components and children included (prefab instances come out whole).
nlohmann::ordered_json ObjectToJson(const GameObject& object);
// {"objects": [...]}: a scene file that loads back into the same objects.
nlohmann::ordered_json SceneToJson(const Scene& scene);

}  // namespace engine
