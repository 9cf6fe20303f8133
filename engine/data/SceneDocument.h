// The content loader's scene and prefab files: what a file describes (objects, components,
// overrides, references by path), read and checked whole, then built.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/FieldReader.h"
#include "engine/data/LoadErrors.h"
#include "engine/data/LoadValues.h"

namespace engine::load_detail {

// ---------------------------------------------------------------- document model

struct ObjectDesc;

// Where a reference lands once the file is built.
struct Target {
  ObjectDesc* desc = nullptr;
  std::vector<int> childPath;  // inside a prefab instance: child indices from the instance root
  int component = -1;          // index among the built object's components; -1 is the object
};

// A reference by path, settled after the whole file was read.
struct PendingRef {
  std::string label;  // "Mover.waypoints[2]": for messages, and to find the field again
  RefType type;
  std::string text;
  Target target;
};

struct ComponentDesc {
  std::string typeName;
  std::unique_ptr<Component> component;  // filled in, not yet attached
  Component* built = nullptr;
  std::vector<PendingRef> refs;
};

struct OverrideDesc {
  std::string typeName;
  std::string objectPath;
  Target target;  // the instance's component
  const Json* fields = nullptr;
  std::optional<bool> enabled;
  std::vector<PendingRef> refs;
};

struct ObjectDesc {
  std::string name;
  std::string path;
  std::optional<bool> active;
  std::optional<int> layer;
  std::optional<std::string> tag;
  std::optional<Vec3> position, scale;
  std::optional<Quat> rotation;
  GameObject* prefab = nullptr;  // the template, when this object is a prefab instance
  std::vector<ComponentDesc> components;
  std::vector<OverrideDesc> overrides;
  std::vector<std::unique_ptr<ObjectDesc>> children;
  GameObject* built = nullptr;
};

Object* TargetObject(const Target& t);

// A component that a reference could pick.
struct Candidate {
  int index;
  const Object* object;
  const char* typeName;
};

// Picks the object (-1) or the one component that fits `type`, narrowed to class `suffix`
// when given. `path` is the object's path, for naming a choice ("Lamp:Light"); `whereText`
// names the object in messages when it has no path.
bool Pick(const std::vector<Candidate>& candidates, const RefType& type, std::string_view suffix,
          const std::string& path, const char* whereText, int* index, std::string* why);

std::vector<Candidate> ComponentsOf(const GameObject& g);

// ---------------------------------------------------------------- scene and prefab documents

// One scene or prefab file: read and checked whole, then built.
class Document {
 public:
  Document(Session& session, FileReport& report, bool prefabFile)
      : session_(session), report_(report), prefabFile_(prefabFile) {}

  // True when the whole file is sound; nothing is created in the scene.
  bool Read(const Json& doc);

  // Creates the objects (as one template when `asTemplate`) and sets the references.
  void Build(bool asTemplate);

  std::vector<GameObject*> BuiltRoots() const;

 private:
  struct Node {
    ObjectDesc* desc = nullptr;
    const GameObject* tmpl = nullptr;  // an object inside desc's prefab instance
    std::vector<int> childPath;
  };
  struct RefJob {
    Component* component;
    std::string prefix;
    std::span<const std::string_view> reserved;
    const std::vector<PendingRef>* refs;
  };

  FieldReader::Env EnvFor(const std::string& objectPath, std::vector<PendingRef>* refs);

  // `depth` is 1 for the file's top objects; children past LoadLimits::kMaxDepth are refused
  // before any recursion.
  std::unique_ptr<ObjectDesc> ReadObject(const Json& j, const std::string& parentPath,
                                         const std::string& label, int depth);

  // Adds `n` objects to the file's count; false (reported once, naming `place`) past kMaxObjects.
  bool CountObjects(size_t n, const std::string& place);
  // The objects of a prefab's template tree, counted once per prefab.
  struct Shape {
    size_t size = 0;
    int depth = 0;
  };
  const Shape& TreeShape(const GameObject& root);
  size_t TreeSize(const GameObject& root);

  // Why the children of `d` (the list `children`) cannot be read, or nothing.
  std::string ChildrenProblem(const ObjectDesc& d, const Json& children, int depth) const;

  // A second component of a one-per-file class, own or inside a prefab instance, is refused.
  void CheckOnePerFile();

  void ReadComponent(ObjectDesc& d, const Json& j, size_t i);

  // "Type" or "Child/Path:Type" → fields of that component of the prefab.
  void ReadOverrides(ObjectDesc& d, const Json& j);

  void ReportProblems(const Component& c, const std::string& objectPath, const std::string& typeName);

  // ------------------------------------------------------------ references

  void ResolveTree(ObjectDesc& d);

  // The children of `n` called `name`; `names`, when given, receives every child's name.
  void ChildrenNamed(const Node& n, std::string_view name, std::vector<Node>& out,
                     std::vector<std::string>* names);

  std::vector<Candidate> CandidatesOf(const Node& n);

  // Children by name (their index), made once per parent the first time a path walks through it,
  // so resolving many references costs no search over every sibling.
  using NameIndex = std::unordered_multimap<std::string_view, int>;
  const NameIndex& ChildIndex(const GameObject& parent);
  const NameIndex& ChildIndex(const ObjectDesc& parent);

  void Resolve(PendingRef& r, const std::string& objectPath);

  // ------------------------------------------------------------ building

  // A prefab instance: the template copied with its inner references remapped to the copy.
  static GameObject* Clone(const GameObject& src, Transform* parent, bool asTemplate) {
    return Engine::Current().CopyTree(src, parent, asTemplate);
  }

  void BuildObject(ObjectDesc& d, Transform* parent, bool asTemplate);

  Session& session_;
  FileReport& report_;
  bool prefabFile_;
  std::vector<std::unique_ptr<ObjectDesc>> roots_;
  std::unordered_multimap<std::string_view, ObjectDesc*> rootIndex_;
  std::vector<RefJob> refJobs_;
  std::unordered_map<const void*, NameIndex> childIndex_;
  size_t objectCount_ = 0;
  std::unordered_map<const GameObject*, Shape> treeShapes_;
};

}  // namespace engine::load_detail
