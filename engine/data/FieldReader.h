// The content loader's field reader: fills a component, asset or struct from a JSON object
// through its Fields(), and the reference setter that settles path references after a build.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/data/LoadValues.h"

namespace engine::load_detail {

class FileReport;
class Session;
struct PendingRef;

// Keys of a component, override or asset object that are not fields.
inline constexpr std::string_view kComponentKeys[] = {"type", "enabled"};
inline constexpr std::string_view kOverrideKeys[] = {"type", "enabled"};
inline constexpr std::string_view kAssetKeys[] = {"type"};

bool IsReserved(std::span<const std::string_view> reserved, std::string_view name);

// "Mover.speed", "Mover.waypoints[2]" (a list element ignores its name), "Image.@type".
std::string FieldLabel(const std::string& prefix, const char* name, bool element,
                       std::span<const std::string_view> reserved);

// Fills a component's (or asset's, or nested struct's) fields from JSON through its Fields().
class FieldReader final : public FieldVisitor {
 public:
  struct Env {
    Session& session;
    FileReport& report;
    const std::string& objectPath;
    bool pathRefs;                  // scene and prefab files; assets cannot see scene objects
    std::vector<PendingRef>* refs;  // null: path references are set later by other means
  };

  // The fields are the keys of `object`; `reserved` keys belong to the caller.
  FieldReader(const Env& env, const Json& object, std::string prefix,
              std::span<const std::string_view> reserved)
      : env_(env), value_(&object), prefix_(std::move(prefix)), reserved_(reserved) {}
  // One list element: the visited name is ignored.
  FieldReader(const Env& env, const Json& value, std::string label)
      : env_(env), value_(&value), prefix_(std::move(label)), element_(true) {}

  void Visit(const char* n, bool& v) override;
  void Visit(const char* n, int& v) override;
  void Visit(const char* n, float& v) override;
  void Visit(const char* n, std::string& v) override;
  void Visit(const char* n, Vec2& v) override;
  void Visit(const char* n, Vec3& v) override;
  void Visit(const char* n, Vec4& v) override;
  void Visit(const char* n, Quat& v) override;
  void Visit(const char* n, Color& v) override;

  void VisitEnum(const char* n, int& v, std::span<const char* const> names) override;

  void VisitRef(const char* n, RefBase& ref, const RefType& type) override;

  void VisitList(const char* n, ListAccess& list) override;

  void VisitStruct(const char* n, const std::function<void(FieldVisitor&)>& fields) override;

  // Reports every key that no field took.
  void Finish();

 private:
  // A field named like one of the caller's keys ("type") is written with an '@' ("@type").
  const Json* Find(const char* name);
  std::string Label(const char* name) const { return FieldLabel(prefix_, name, element_, reserved_); }
  void Fail(const char* name, const std::string& what);

  template <class T>
  void Take(const char* name, T& v, std::string (*read)(const Json&, T&));

  void ReadPrefabRef(const char* n, RefBase& ref, const RefType& type, const std::string& path);

  void ReadAssetRef(const char* n, RefBase& ref, const RefType& type, const std::string& path);

  const Env& env_;
  const Json* value_;
  std::string prefix_;
  bool element_ = false;
  std::span<const std::string_view> reserved_;
  std::vector<std::string> visited_;
  size_t matched_ = 0;
};

// Sets the references found by path, walking the fields in the same shape as FieldReader.
class RefSetter final : public FieldVisitor {
 public:
  // Field label → what the reference found; looked up once per reference field.
  using Targets = std::unordered_map<std::string, Object*>;
  RefSetter(const Targets& targets, std::string prefix, bool element,
            std::span<const std::string_view> reserved)
      : targets_(targets), prefix_(std::move(prefix)), element_(element), reserved_(reserved) {}

  void Visit(const char*, bool&) override {}
  void Visit(const char*, int&) override {}
  void Visit(const char*, float&) override {}
  void Visit(const char*, std::string&) override {}
  void Visit(const char*, Vec2&) override {}
  void Visit(const char*, Vec3&) override {}
  void Visit(const char*, Vec4&) override {}
  void Visit(const char*, Quat&) override {}
  void Visit(const char*, Color&) override {}
  void VisitEnum(const char*, int&, std::span<const char* const>) override {}
  void VisitRef(const char* n, RefBase& ref, const RefType&) override;
  void VisitList(const char* n, ListAccess& list) override;
  void VisitStruct(const char* n, const std::function<void(FieldVisitor&)>& fields) override;

 private:
  std::string Label(const char* name) const { return FieldLabel(prefix_, name, element_, reserved_); }
  const Targets& targets_;
  std::string prefix_;
  bool element_;
  std::span<const std::string_view> reserved_;
};

}  // namespace engine::load_detail
