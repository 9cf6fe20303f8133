// The content loader's scene and prefab files: reading, checking, resolving references, building.
#include "engine/data/SceneDocument.h"

#include <algorithm>

#include "engine/core/Clone.h"
#include "engine/core/StopRequest.h"
#include "engine/core/Transform.h"
#include "engine/data/LoadSession.h"

namespace engine::load_detail {

// Walks childPath from the instance root that desc->built points to, so it works after BuildObject
// has set built. With childPath {2, 0} and component 1 it takes child 2, then that child's child
// 0, then its component 1. The indices were taken from the prefab's template, so the copy must
// keep the template's order of children and components.
Object* TargetObject(const Target& t) {
  GameObject* g = t.desc->built;
  for (int i : t.childPath) g = &g->transform().GetChild(i)->gameObject();
  return t.component < 0 ? static_cast<Object*>(g) : g->components()[static_cast<size_t>(t.component)].get();
}

// Counts the candidates that pass both the suffix and type.accepts, and succeeds on exactly one.
// On failure `why` gets the message, and *index may already hold the first of several matches, so
// read it only after true.
bool Pick(const std::vector<Candidate>& candidates, const RefType& type, std::string_view suffix,
          const std::string& path, const char* whereText, int* index, std::string* why) {
  if (IsGameObjectType(type)) {
    if (!suffix.empty()) {
      *why = "a GameObject field takes the object's path without \":" + std::string(suffix) + "\"";
      return false;
    }
    *index = -1;
    // The index -1 is what TargetObject turns into the object itself rather than one of its
    // components.
    return true;
  }
  int count = 0;
  bool namedButWrong = false;
  for (const Candidate& c : candidates) {
    if (!suffix.empty() && suffix != c.typeName) continue;
    if (!type.accepts(c.object)) {
      // Separates two failures that both end with a count of 0: the named class is on the object
      // but does not fit the field, or it is not there at all. The flag is also set without a
      // suffix, but the messages below test suffix.empty() first.
      namedButWrong = true;
      continue;
    }
    if (count++ == 0) *index = c.index;
  }
  if (count == 1) return true;
  std::string typeName = type.name;
  std::string choices;
  for (const Candidate& c : candidates)
    if (type.accepts(c.object))
      choices.append(choices.empty() ? "" : " or ").append(Quoted(path + ":" + c.typeName));
  // whereText is read only when the path is empty. Resolve passes null for it and relies on having
  // a path; building a std::string from null is undefined.
  std::string where = path.empty() ? std::string(whereText) : Quoted(path);
  if (count == 0) {
    if (suffix.empty())
      *why = where + " has no component that is a " + typeName;
    else if (namedButWrong)
      *why = "the " + std::string(suffix) + " on " + where + " is not a " + typeName;
    else
      *why = where + " has no " + std::string(suffix) + " component";
  } else if (suffix.empty()) {
    *why = where + " has " + std::to_string(count) + " components that are a " + typeName;
    if (!path.empty()) *why += "; name one: " + choices;
  } else {
    *why = where + " has " + std::to_string(count) + " " + std::string(suffix) + " components";
  }
  return false;
}

// The index of each candidate is its position in g.components(), the same number TargetObject
// later uses on the built object.
std::vector<Candidate> ComponentsOf(const GameObject& g) {
  std::vector<Candidate> out;
  const auto& comps = g.components();
  for (size_t i = 0; i < comps.size(); ++i)
    out.push_back({static_cast<int>(i), comps[i].get(), comps[i]->TypeName()});
  return out;
}

// This list feeds the spelling hint for an unknown key; ReadObject's chain of key tests decides
// what is accepted. A new key has to be added in both places.
constexpr std::string_view kObjectKeys[] = {"name",       "prefab",   "active",   "layer",
                                            "tag",        "position", "rotation", "scale",
                                            "components", "children", "overrides"};

// A wrong overall shape ends the reading at once, while an unknown key or a bad object is reported
// and the rest is still read. The steps after the loop need the complete roots_: the one-per-file
// check walks it and references may name any object in it. The result covers everything in
// report_, not just the last step.
bool Document::Read(const Json& doc) {
  if (!doc.is_object()) {
    report_.Error({}, {}, "expected {\"objects\": [...]}, got " + Describe(doc));
    return false;
  }
  for (const auto& [key, val] : doc.items())
    if (key != "objects") report_.Error({}, key, "unknown key (a file holds only \"objects\")");
  auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array()) {
    report_.Error({}, "objects",
                  objects == doc.end() ? "missing: expected \"objects\": [...]"
                                       : "expected a list [...], got " + Describe(*objects));
    return false;
  }
  if (objects->size() > LoadLimits::kMaxChildren) {
    report_.Error({}, "objects",
                  std::to_string(objects->size()) + " objects at the top; a file holds at most " +
                      std::to_string(LoadLimits::kMaxChildren) + " there");
    return false;
  }
  if (prefabFile_ && objects->size() != 1) {
    report_.Error(
        {}, "objects",
        "a prefab file holds exactly one object, its root; found " + std::to_string(objects->size()));
    return false;
  }
  // ReadObject returns null for an entry it refuses, so positions in roots_ can differ from
  // positions in the file's list. The label is made from the file's index, which keeps messages
  // pointing at the right entry.
  for (size_t i = 0; i < objects->size(); ++i)
    if (auto d = ReadObject((*objects)[i], {}, "objects[" + std::to_string(i) + "]", 1))
      roots_.push_back(std::move(d));
  CheckOnePerFile();
  // References are checked even after other errors, so one pass shows every problem.
  for (auto& root : roots_) ResolveTree(*root);
  return !report_.failed();
}

// Works in two passes, because a reference may name an object that comes later in the file and has
// no built pointer yet. The first pass creates everything and queues a RefJob per component with
// references; the second looks up each target and hands them to the component's Fields by label.
// Call it after Read returned true and while the Json given to Read still exists, since the
// overrides are read from it again.
void Document::Build(bool asTemplate) {
  for (auto& root : roots_) BuildObject(*root, nullptr, asTemplate);
  for (const RefJob& job : refJobs_) {
    RefSetter::Targets targets;
    for (const PendingRef& r : *job.refs) targets.emplace(r.label, TargetObject(r.target));
    RefSetter setter(targets, job.prefix, false, job.reserved);
    job.component->Fields(setter);
  }
}

// Skips roots without a built object. BuildObject can leave Build by throwing LoadStopped, and
// this then lists just the roots created so far, including one whose children are incomplete.
std::vector<GameObject*> Document::BuiltRoots() const {
  std::vector<GameObject*> out;
  for (const auto& root : roots_)
    if (root->built) out.push_back(root->built);
  return out;
}

// `refs` is where a reader puts the references it meets. Reading passes a list to fill;
// BuildObject passes null when it reads the overrides again, because their references were
// collected and resolved during Read.
FieldReader::Env Document::EnvFor(const std::string& objectPath, std::vector<PendingRef>* refs) {
  return {session_, report_, objectPath, true, refs};
}

// The count is raised even when the answer is false and is not lowered again, so every later call
// fails too. With a limit of 100 and a count of 98, adding 5 gives 103 and one error; the next
// call finds wasOver true and returns false without another message.
bool Document::CountObjects(size_t n, const std::string& place) {
  bool wasOver = objectCount_ > LoadLimits::kMaxObjects;
  objectCount_ += n;
  if (objectCount_ <= LoadLimits::kMaxObjects) return true;
  if (!wasOver)
    report_.Error(place, {},
                  "the file holds more than " + std::to_string(LoadLimits::kMaxObjects) +
                      " objects (a prefab instance counts all of its prefab's)");
  return false;
}

size_t Document::TreeSize(const GameObject& root) {
  return TreeShape(root).size;
}

// Size and depth of a built tree, walked without recursion and once per template.
const Document::Shape& Document::TreeShape(const GameObject& root) {
  // The result is kept by the template's address, so the template must not change while this
  // document is in use. References to unordered_map elements survive later insertions, which is
  // why a reference can be returned.
  auto [it, made] = treeShapes_.try_emplace(&root);
  if (made) {
    std::vector<std::pair<const Transform*, int>> open{{&root.transform(), 1}};
    while (!open.empty()) {
      // The pair is copied out, not referenced, because pop_back destroys the slot and
      // emplace_back may move the stack's storage. The root is level 1, so a root with one child
      // gives size 2 and depth 2.
      const auto [t, level] = open.back();
      open.pop_back();
      ++it->second.size;
      it->second.depth = std::max(it->second.depth, level);
      for (const Transform* c : t->children()) open.emplace_back(c, level + 1);
    }
  }
  return it->second;
}

// `depth` is the level of `d` itself, so its children would be at depth + 1. With a limit of 4
// levels, an object at level 4 may have an empty list, which passes first, but no children. The
// path is limited here because each child's path is built by adding to it.
std::string Document::ChildrenProblem(const ObjectDesc& d, const Json& children, int depth) const {
  if (children.empty()) return {};
  if (children.size() > LoadLimits::kMaxChildren)
    return std::to_string(children.size()) + " children; an object holds at most " +
           std::to_string(LoadLimits::kMaxChildren);
  if (depth >= LoadLimits::kMaxDepth)
    return "objects nest deeper than " + std::to_string(LoadLimits::kMaxDepth) + " levels";
  if (d.path.size() > LoadLimits::kMaxPathLength)
    return "the object's path is longer than " + std::to_string(LoadLimits::kMaxPathLength) + " characters";
  return {};
}

std::unique_ptr<ObjectDesc> Document::ReadObject(const Json& j, const std::string& parentPath,
                                                 const std::string& label, int depth) {
  // Checked once per object, so a stop request ends a long read by an exception rather than by an
  // error in the report.
  if (StopRequested()) throw LoadStopped{};
  // Until the name is known to be good, messages use the position in the file, for example
  // "Robot/children[2]".
  std::string fallback = parentPath.empty() ? label : parentPath + "/" + label;
  // Counted before the entry's type is checked, so malformed entries use up the limit as well.
  // Past the limit the object is dropped with everything below it.
  if (!CountObjects(1, fallback)) return nullptr;
  if (!j.is_object()) {
    report_.Error(fallback, {}, "expected an object {...}, got " + Describe(j));
    return nullptr;
  }
  auto d = std::make_unique<ObjectDesc>();
  d->name = "GameObject";
  bool nameOk = true;
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) {
      report_.Error(fallback, "name", "expected a string, got " + Describe(*it));
      nameOk = false;
    } else if (it->get_ref<const std::string&>().size() > LoadLimits::kMaxNameLength) {
      report_.Error(fallback, "name",
                    "names are at most " + std::to_string(LoadLimits::kMaxNameLength) + " characters, got " +
                        std::to_string(it->get_ref<const std::string&>().size()));
      nameOk = false;
    } else if (it->get_ref<const std::string&>().find_first_of("/:") != std::string::npos) {
      report_.Error(fallback, "name",
                    "names cannot contain '/' or ':' (references use them): " + Describe(*it));
      nameOk = false;
    } else {
      d->name = it->get<std::string>();
    }
  }
  bool prefabFailed = false;
  // The path for messages about the prefab, which is loaded before the final path can be set:
  // without a "name" of its own the object takes the prefab's name further down.
  std::string named =
      nameOk && j.contains("name") ? (parentPath.empty() ? d->name : parentPath + "/" + d->name) : fallback;
  if (auto it = j.find("prefab"); it != j.end()) {
    if (!it->is_string()) {
      report_.Error(named, "prefab", "expected a content path string, got " + Describe(*it));
      prefabFailed = true;
    } else {
      std::string why;
      bool reported = false;
      d->prefab = session_.Prefab(it->get_ref<const std::string&>(), &why, &reported);
      if (!d->prefab) {
        report_.Error(named, "prefab", Quoted(it->get_ref<const std::string&>()) + ": " + why);
        // The object is kept and read on, so its other mistakes are shown in the same pass. The
        // flag stops a second, misleading complaint about "overrides" at the end.
        prefabFailed = true;
      } else if (!CountObjects(TreeSize(*d->prefab) - 1, named)) {
        return nullptr;
      } else if (depth - 1 + TreeShape(*d->prefab).depth > LoadLimits::kMaxDepth) {
        // Prefabs inside prefabs nest too: the built tree is held to the same depth as a file's.
        report_.Error(named, "prefab",
                      Quoted(it->get_ref<const std::string&>()) + ": its objects would nest deeper than " +
                          std::to_string(LoadLimits::kMaxDepth) + " levels here");
        return nullptr;
      } else if (!j.contains("name")) {
        d->name = d->prefab->name;
      }
    }
  }
  // A refused name leaves the positional fallback as the path. The path must be final before the
  // loop below, since components, children and overrides all build their messages or paths from
  // it.
  d->path = !nameOk ? fallback : parentPath.empty() ? d->name : parentPath + "/" + d->name;

  for (const auto& [key, val] : j.items()) {
    // Captured by name: clang 14 cannot capture a structured binding.
    auto check = [&, &field = key](const std::string& why) {
      if (!why.empty()) report_.Error(d->path, field, why);
    };
    // These three do not depend on where they stand in the file: name and prefab were handled
    // above because the path and the template come from them, and overrides wait until after the
    // loop.
    if (key == "name" || key == "prefab" || key == "overrides") continue;
    if (key == "active") {
      bool v = true;
      check(ReadBool(val, v));
      // As with the other simple fields here, the value is stored even when the check failed. The
      // error is in the report, and that is what Read's result is taken from.
      d->active = v;
    } else if (key == "layer") {
      int v = 0;
      std::string why = ReadInt(val, v);
      // The range is looked at only when the value was read as an int, so a wrong type gives one
      // message and not two. 31 passes, 32 is refused.
      if (why.empty() && (v < 0 || v > 31)) why = "layers go from 0 to 31, got " + val.dump();
      check(why);
      d->layer = v;
    } else if (key == "tag") {
      std::string v;
      check(ReadString(val, v));
      d->tag = std::move(v);
    } else if (key == "position" || key == "scale") {
      Vec3 v{0, 0, 0};
      check(ReadVec<3>(val, v));
      (key == "position" ? d->position : d->scale) = v;
    } else if (key == "rotation") {
      Quat q{1, 0, 0, 0};
      check(ReadQuat(val, q));
      d->rotation = q;
    } else if (key == "components") {
      if (!val.is_array()) {
        check("expected a list [...], got " + Describe(val));
        continue;
      }
      if (val.size() > LoadLimits::kMaxComponents) {
        check(std::to_string(val.size()) + " components; an object holds at most " +
              std::to_string(LoadLimits::kMaxComponents));
        continue;
      }
      for (size_t i = 0; i < val.size(); ++i) ReadComponent(*d, val[i], i);
    } else if (key == "children") {
      if (!val.is_array()) {
        check("expected a list [...], got " + Describe(val));
        continue;
      }
      // Tested before the recursion below, so a deeply nested file is refused without using stack
      // for each level.
      if (std::string why = ChildrenProblem(*d, val, depth); !why.empty()) {
        check(why);
        continue;
      }
      for (size_t i = 0; i < val.size(); ++i)
        if (auto c = ReadObject(val[i], d->path, "children[" + std::to_string(i) + "]", depth + 1))
          d->children.push_back(std::move(c));
    } else {
      report_.Error(d->path, key, "unknown key" + report_.Hint(key, kObjectKeys));
    }
  }
  // Three cases: an instance reads its overrides, an object whose prefab failed to load says
  // nothing more, and an object without a "prefab" gets the error.
  if (auto it = j.find("overrides"); it != j.end()) {
    if (d->prefab)
      ReadOverrides(*d, *it);
    else if (!prefabFailed)
      report_.Error(d->path, "overrides", "only a prefab instance (an object with \"prefab\") has overrides");
  }
  return d;
}

// Walks the finished ObjectDesc trees and the templates they use, and notes each one-per-file
// class where it first occurs. It works on what was read, before anything is built, and leaves at
// once when the registry has no such class.
void Document::CheckOnePerFile() {
  const ComponentRegistry& registry = *session_.ctx.components;
  if (!registry.AnyOnePerFile()) return;
  std::unordered_map<std::string_view, std::string> first;  // class → the path of its first object
  auto note = [&](const char* typeName, const std::string& path) {
    if (!registry.OnePerFile(typeName)) return;
    auto [it, inserted] = first.try_emplace(typeName, path);
    if (!inserted)
      report_.Error(path, typeName,
                    std::string("a second ") + typeName + " in one file (one per file; the first is on " +
                        Quoted(it->second) + ")");
  };
  // Each prefab's one-per-file components (class, path under its root), gathered once.
  std::unordered_map<const GameObject*, std::vector<std::pair<const char*, std::string>>> inPrefab;
  // Walked with explicit stacks, in file order, so the earlier copy is named "the first".
  std::vector<const ObjectDesc*> objects;
  // Pushed in reverse because a stack gives back the last entry first; the same is done for
  // children below.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) objects.push_back(it->get());
  while (!objects.empty()) {
    const ObjectDesc& d = *objects.back();
    objects.pop_back();
    if (d.prefab) {
      // Paths are kept relative to the prefab's root, "" for the root and "/Arm/Hand" below it, so
      // one walk serves all instances. For an instance at "Robot" the entry becomes
      // "Robot/Arm/Hand".
      auto [at, made] = inPrefab.try_emplace(d.prefab);
      if (made) {
        std::vector<std::pair<const GameObject*, std::string>> inside{{d.prefab, std::string()}};
        while (!inside.empty()) {
          // Moved into locals before pop_back, which destroys the slot they came from.
          auto [g, path] = std::move(inside.back());
          inside.pop_back();
          for (const auto& c : g->components())
            if (registry.OnePerFile(c->TypeName())) at->second.emplace_back(c->TypeName(), path);
          const auto& kids = g->transform().children();
          for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            inside.emplace_back(&(*it)->gameObject(), path + "/" + (*it)->gameObject().name);
        }
      }
      for (const auto& [typeName, inner] : at->second) note(typeName, d.path + inner);
    }
    for (const ComponentDesc& c : d.components) note(c.component->TypeName(), d.path);
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) objects.push_back(it->get());
  }
}

// Creates the component now, unattached, and fills it from the file, so its fields and its own
// checks are tested without touching the scene. BuildObject later moves this same component onto
// the object.
void Document::ReadComponent(ObjectDesc& d, const Json& j, size_t i) {
  std::string label = "components[" + std::to_string(i) + "]";
  if (!j.is_object()) {
    report_.Error(d.path, label, "expected {\"type\": ...}, got " + Describe(j));
    return;
  }
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) {
    report_.Error(d.path, label, "needs a \"type\" naming the component's class");
    return;
  }
  const std::string& typeName = type->get_ref<const std::string&>();
  // The Transform has index 0 on each object, which the component indices here count on, so a
  // second one from the file is refused.
  if (typeName == Transform::kTypeName) {
    report_.Error(d.path, typeName,
                  "every object has one; set it with the object's \"position\", \"rotation\" and \"scale\"");
    return;
  }
  std::unique_ptr<Component> c = session_.ctx.components->Create(typeName);
  if (!c) {
    report_.Error(d.path, typeName,
                  "unknown component type" + report_.Hint(typeName, session_.ctx.components->Names()));
    return;
  }
  ComponentDesc cd;
  cd.typeName = typeName;
  if (auto en = j.find("enabled"); en != j.end()) {
    bool enabled = true;
    std::string why = ReadBool(*en, enabled);
    if (!why.empty()) report_.Error(d.path, typeName + ".enabled", why);
    if (!enabled) c->SetEnabled(false);
  }
  FieldReader::Env env = EnvFor(d.path, &cd.refs);
  FieldReader reader(env, j, typeName, kComponentKeys);
  // Fields is used in two ways: with a FieldReader it takes the values from the file and leaves
  // references in cd.refs, and in Build a RefSetter goes through the same fields to set those
  // references.
  c->Fields(reader);
  reader.Finish();
  // Runs while the references are still pending, so CheckFields sees the plain values but not the
  // final reference targets.
  ReportProblems(*c, d.path, typeName);
  cd.component = std::move(c);
  d.components.push_back(std::move(cd));
}

// Walks the prefab's template, not the file's own children, to find the one component each key
// names. An entry with an error is skipped and the next one is still read, so all bad keys are
// reported.
void Document::ReadOverrides(ObjectDesc& d, const Json& j) {
  if (!j.is_object()) {
    report_.Error(d.path, "overrides",
                  "expected {\"Type\": {...}, \"Child/Path:Type\": {...}}, got " + Describe(j));
    return;
  }
  for (const auto& [key, val] : j.items()) {
    // "Arm/Hand:Light" gives the child path "Arm/Hand" and the class "Light". A plain "Light" has
    // an empty child path and means the instance's root.
    size_t colon = key.find(':');
    std::string childPath = colon == std::string::npos ? std::string() : key.substr(0, colon);
    std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
    std::string label = "overrides[" + Quoted(key) + "]";
    Node node{&d, d.prefab, {}};
    std::string objectPath = d.path;
    if (!childPath.empty()) {
      for (std::string_view part : Split(childPath, '/')) {
        std::vector<Node> found;
        std::vector<std::string> names;
        const auto& kids = node.tmpl->transform().children();
        // Sibling names may repeat, so the index can return several children. Anything other than
        // one match is an error, because the override could not tell which was meant.
        auto [first, last] = ChildIndex(*node.tmpl).equal_range(part);
        for (auto it = first; it != last; ++it) {
          Node next = node;
          next.tmpl = &kids[static_cast<size_t>(it->second)]->gameObject();
          next.childPath.push_back(it->second);
          found.push_back(std::move(next));
        }
        if (found.empty() && !report_.full())
          for (const Transform* kid : kids) names.push_back(kid->gameObject().name);
        if (found.size() != 1) {
          report_.Error(d.path, label,
                        found.empty() ? Quoted(objectPath) + " has no child " + Quoted(part) +
                                            " in its prefab" + report_.Hint(part, names)
                                      : Quoted(objectPath + "/" + std::string(part)) + " names " +
                                            std::to_string(found.size()) + " objects");
          // The break leaves just the loop over the path; the null tells the code after it to skip
          // this key.
          node.tmpl = nullptr;
          break;
        }
        node = std::move(found.front());
        objectPath += "/" + std::string(part);
      }
      if (!node.tmpl) continue;
    }
    if (typeName == Transform::kTypeName) {
      report_.Error(d.path, label,
                    "set the instance's transform with its \"position\", \"rotation\" and \"scale\"");
      continue;
    }
    int index = -1, count = 0;
    std::vector<std::string> names;
    const auto& comps = node.tmpl->components();
    // Starts at 1 because index 0 is the Transform, which was refused just above. So an override's
    // index is at least 1, and BuildObject may cast its target to Component.
    for (size_t i = 1; i < comps.size(); ++i) {
      names.emplace_back(comps[i]->TypeName());
      if (typeName == comps[i]->TypeName() && count++ == 0) index = static_cast<int>(i);
    }
    if (count != 1) {
      report_.Error(d.path, label,
                    count == 0 ? Quoted(objectPath) + " has no " + typeName + " component in its prefab" +
                                     report_.Hint(typeName, names)
                               : Quoted(objectPath) + " has " + std::to_string(count) + " " + typeName +
                                     " components; overrides cannot tell them apart");
      continue;
    }
    if (!val.is_object()) {
      report_.Error(objectPath, typeName, "expected an object of fields {...}, got " + Describe(val));
      continue;
    }
    if (val.contains("type"))
      report_.Error(objectPath, typeName + ".type",
                    "the override's key names the class; a field called type is written \"@type\"");
    OverrideDesc o;
    o.typeName = typeName;
    // For a child inside the prefab this is the child's full path, so later reference errors name
    // that child and not the instance.
    o.objectPath = objectPath;
    o.target = {&d, node.childPath, index};
    // Points into the Json being read, not to a copy. BuildObject reads it again, so the Json has
    // to outlive Build.
    o.fields = &val;
    if (auto en = val.find("enabled"); en != val.end()) {
      bool enabled = true;
      std::string why = ReadBool(*en, enabled);
      if (!why.empty()) report_.Error(objectPath, typeName + ".enabled", why);
      // Set for true as well as false, so an override can switch on a component the prefab has
      // switched off. Without the key it stays empty and the prefab's state is kept.
      o.enabled = enabled;
    }
    // The values are checked now on a copy of the prefab's component, so a check sees the fields the
    // override leaves as the prefab set them, and set on the instance when it is built.
    Component& prefabComponent = *comps[static_cast<size_t>(index)];
    std::unique_ptr<Component> scratch(prefabComponent.NewBlank());
    CopyFields(prefabComponent, *scratch, {});
    FieldReader::Env env = EnvFor(o.objectPath, &o.refs);
    FieldReader reader(env, val, typeName, kOverrideKeys);
    // The scratch copy is dropped at the end of this round. What remains of the reading is the
    // errors in the report and the references in o.refs.
    scratch->Fields(reader);
    reader.Finish();
    ReportProblems(*scratch, objectPath, typeName);
    d.overrides.push_back(std::move(o));
  }
}

void Document::ReportProblems(const Component& c, const std::string& objectPath,
                              const std::string& typeName) {
  std::vector<FieldProblem> problems;
  c.CheckFields(problems);
  for (const FieldProblem& p : problems) report_.Error(objectPath, typeName + "." + p.field, p.why);
}

// Needs all roots read first, because a path is looked up from the top of the file and not from
// the object that holds it. The object's path is passed along for messages alone.
void Document::ResolveTree(ObjectDesc& d) {
  for (ComponentDesc& c : d.components)
    for (PendingRef& r : c.refs) Resolve(r, d.path);
  for (OverrideDesc& o : d.overrides)
    for (PendingRef& r : o.refs) Resolve(r, o.objectPath);
  for (auto& child : d.children) ResolveTree(*child);
}

// The keys are views of the children's own names, so those names must stay unchanged while the
// index is in use. Equal names are all kept, which lets callers see that a path is ambiguous.
const Document::NameIndex& Document::ChildIndex(const GameObject& parent) {
  auto [it, made] = childIndex_.try_emplace(&parent);
  if (made) {
    const auto& kids = parent.transform().children();
    for (size_t i = 0; i < kids.size(); ++i)
      it->second.emplace(kids[i]->gameObject().name, static_cast<int>(i));
  }
  return it->second;
}

// The index is made once and not updated, so it must not be asked for before all children of
// `parent` are read. The path walk in Resolve, which runs after reading, meets this.
const Document::NameIndex& Document::ChildIndex(const ObjectDesc& parent) {
  auto [it, made] = childIndex_.try_emplace(&parent);
  if (made)
    for (size_t i = 0; i < parent.children.size(); ++i)
      it->second.emplace(parent.children[i]->name, static_cast<int>(i));
  return it->second;
}

// A node inside a prefab instance has just the template's children. An instance's root has both
// the prefab's and those the file adds, so one of each with the same name gives two matches, which
// Resolve reports as ambiguous.
void Document::ChildrenNamed(const Node& n, std::string_view name, std::vector<Node>& out,
                             std::vector<std::string>* names) {
  auto fromTemplate = [&](const GameObject& parent) {
    const auto& kids = parent.transform().children();
    if (names)
      for (const Transform* kid : kids) names->push_back(kid->gameObject().name);
    auto [first, last] = ChildIndex(parent).equal_range(name);
    for (auto it = first; it != last; ++it) {
      Node next{n.desc, &kids[static_cast<size_t>(it->second)]->gameObject(), n.childPath};
      // A template child has no ObjectDesc of its own, so it is described by the instance plus the
      // indices leading down to it.
      next.childPath.push_back(it->second);
      out.push_back(std::move(next));
    }
  };
  if (n.tmpl) {
    fromTemplate(*n.tmpl);
    return;
  }
  if (n.desc->prefab) fromTemplate(*n.desc->prefab);
  if (names)
    for (auto& child : n.desc->children) names->push_back(child->name);
  auto [first, last] = ChildIndex(*n.desc).equal_range(name);
  // A child from the file is built as an object of its own, so its node starts again with an empty
  // childPath.
  for (auto it = first; it != last; ++it)
    out.push_back(Node{n.desc->children[static_cast<size_t>(it->second)].get(), nullptr, {}});
}

// The indices must match the components of the object once built: the prefab's first, then the
// file's in order. With 3 in the prefab, the file's first two get 3 and 4; without a prefab the
// Transform is 0 and the file's first is 1.
std::vector<Candidate> Document::CandidatesOf(const Node& n) {
  if (n.tmpl) return ComponentsOf(*n.tmpl);
  std::vector<Candidate> out;
  int offset = 1;
  if (n.desc->prefab) {
    out = ComponentsOf(*n.desc->prefab);
    offset = static_cast<int>(out.size());
  } else {
    // The object does not exist yet, so the session's probe takes the place of its Transform when
    // type.accepts is asked.
    out.push_back({0, &session_.probe, Transform::kTypeName});
  }
  for (size_t i = 0; i < n.desc->components.size(); ++i) {
    const ComponentDesc& c = n.desc->components[i];
    out.push_back({offset + static_cast<int>(i), c.component.get(), c.component->TypeName()});
  }
  return out;
}

// Splits "Robot/Arm:Light" into the parts Robot and Arm and the suffix Light, follows the parts
// from the file's roots, and lets Pick choose on the last object. On success r.target is set for
// Build; on failure an error is reported and the target stays as it was.
void Document::Resolve(PendingRef& r, const std::string& objectPath) {
  auto fail = [&](const std::string& why) { report_.Error(objectPath, r.label, why); };
  std::string_view text = r.text;
  size_t colon = text.find(':');
  std::string_view path = text.substr(0, colon);
  std::string_view suffix = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  std::vector<std::string_view> parts = Split(path, '/');
  // An empty part, as in "A//B", and a colon with nothing after it, as in "A:", are both refused
  // before any lookup.
  if (std::find(parts.begin(), parts.end(), std::string_view()) != parts.end() ||
      (colon != std::string_view::npos && suffix.empty())) {
    fail("bad reference path " + Quoted(text) + "; expected \"Object/Child\" or \"Object/Child:Type\"");
    return;
  }
  // Made on the first reference and used for the rest. Its keys are views of the roots' names, so
  // roots_ must be complete by now and the names must not change.
  if (rootIndex_.empty())
    for (auto& root : roots_) rootIndex_.emplace(root->name, root.get());
  std::vector<Node> found;
  auto [first, last] = rootIndex_.equal_range(parts[0]);
  for (auto it = first; it != last; ++it) found.push_back(Node{it->second, nullptr, {}});
  std::string walked(parts[0]);
  Node at;
  // At the top of each round `found` holds the matches for parts[i] and `walked` the path before
  // it. The loop ends on no match, on several, or after the last part with exactly one.
  for (size_t i = 0;; ++i) {
    if (found.empty()) {
      // The names are gathered for a suggestion only while lines are still shown.
      std::vector<std::string> names;
      if (i == 0) {
        if (!report_.full())
          for (auto& root : roots_) names.push_back(root->name);
        fail("no object " + Quoted(parts[0]) + " at the top of the file" + report_.Hint(parts[0], names));
      } else {
        // The same search again from the last good object, this time to collect its children's
        // names for the hint; `found` stays empty.
        ChildrenNamed(at, parts[i], found, report_.full() ? nullptr : &names);
        fail(Quoted(walked) + " has no child " + Quoted(parts[i]) + report_.Hint(parts[i], names));
      }
      return;
    }
    if (found.size() > 1) {
      fail("the path " + Quoted(i == 0 ? walked : walked + "/" + std::string(parts[i])) + " names " +
           std::to_string(found.size()) + " objects");
      return;
    }
    if (i > 0) walked += "/" + std::string(parts[i]);
    if (i + 1 == parts.size()) break;
    // Kept beyond this round because a failed next step needs the parent's child names.
    at = std::move(found.front());
    found.clear();
    ChildrenNamed(at, parts[i + 1], found, nullptr);
  }
  const Node& node = found.front();
  int index = -1;
  std::string why;
  if (!Pick(CandidatesOf(node), r.type, suffix, walked, nullptr, &index, &why)) {
    fail(why);
    return;
  }
  r.target = Target{node.desc, node.childPath, index};
}

// Creates one object, then its components, overrides and children, and queues their references for
// Build's second pass. The component order matters because the indices settled in Read count on
// it.
void Document::BuildObject(ObjectDesc& d, Transform* parent, bool asTemplate) {
  if (StopRequested()) throw LoadStopped{};
  Engine& e = Engine::Current();
  // An instance is copied whole from its template. Otherwise a template root is made without a
  // parent, and any other object is created under `parent`.
  GameObject* g = d.prefab     ? Clone(*d.prefab, parent, asTemplate)
                  : asTemplate ? e.CreateTemplate(d.name)
                               : e.CreateGameObject(d.name, parent);
  d.built = g;
  // Clone is not given a name, so the file's name is set here. The optional values below are
  // applied only when the file has them, which leaves an instance with what its prefab gave it.
  g->name = d.name;
  if (d.layer) g->layer = *d.layer;
  if (d.tag) g->tag = *d.tag;
  Transform& t = g->transform();
  if (d.position) t.SetLocalPosition(*d.position);
  if (d.rotation) t.SetLocalRotation(*d.rotation);
  if (d.scale) t.SetLocalScale(*d.scale);
  if (d.active) g->SetActive(*d.active);
  for (ComponentDesc& c : d.components) {
    // Moves the component out of the description, so a document can be built once.
    c.built = g->AddComponent(std::move(c.component));
    // The job keeps a pointer to c.refs. That holds because the vectors of descriptions no longer
    // grow once reading is over.
    if (!c.refs.empty()) refJobs_.push_back({c.built, c.typeName, kComponentKeys, &c.refs});
  }
  for (OverrideDesc& o : d.overrides) {
    auto* target = static_cast<Component*>(TargetObject(o.target));
    FieldReader::Env env = EnvFor(o.objectPath, nullptr);
    FieldReader reader(env, *o.fields, o.typeName, kOverrideKeys);
    // Repeats on the real component the reading that ReadOverrides did on a scratch copy, setting
    // just what the override holds on top of the prefab's values.
    target->Fields(reader);
    if (o.enabled) target->SetEnabled(*o.enabled);
    if (!o.refs.empty()) refJobs_.push_back({target, o.typeName, kOverrideKeys, &o.refs});
  }
  // Only the root is made as a template; its children are created as ordinary objects under it,
  // hence false.
  for (auto& child : d.children) BuildObject(*child, &t, false);
}

}  // namespace engine::load_detail
