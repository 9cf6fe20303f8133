/*
 * Loads scenes, prefabs and data assets from JSON files, gathering problems as readable messages
 * instead of stopping at the first. A Session serves one top-level load and follows references
 * into other files, with finished templates and assets kept in the engine's AssetCache. For a
 * scene or prefab, Document::Read turns the JSON into descriptions, fills unattached components
 * through FieldReader and settles path references; if nothing was reported, Document::Build
 * creates the objects and RefSetter puts the references in. Read must come before Build, and the
 * parsed JSON must live until Build ends, because overrides are read from it a second time.
 */
#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/core/Clone.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------- text

std::string Quoted(std::string_view s) {
  // Dumping as JSON adds the quotes and escapes, and keeps the text on one line. The replace
  // handler matters because dump would otherwise throw on invalid UTF-8.
  return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// How a wrong value reads in a message: strings quoted, containers by their kind.
std::string Describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
      // The limit counts both quotes: 40 plain characters are shown whole, while a longer text
      // keeps its opening quote and 39 characters before the dots.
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

// Edits between two names, ignoring case; a swap of two neighbours is one edit ("Mats" → "Mast").
size_t EditDistance(std::string_view a, std::string_view b) {
  auto same = [](char x, char y) {
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  size_t w = b.size() + 1;
  // A table flattened by rows: d[i * w + j] is the cost of turning the first i characters of a
  // into the first j of b.
  std::vector<size_t> d((a.size() + 1) * w);
  // Against an empty word the cost is the other word's length, which fills the first column here
  // and the first row below.
  for (size_t i = 0; i <= a.size(); ++i) d[i * w] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      // The cheapest of dropping a character, adding one, or replacing one; the last costs nothing
      // when the two already match.
      size_t best = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1, d[(i - 1) * w + j - 1] + cost});
      // The swap case. For "Mats" and "Mast" at i = 4, j = 4 the last two characters are crossed,
      // so the cost is that of "Ma" to "Ma" plus one, which is 1.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        best = std::min(best, d[(i - 2) * w + j - 2] + 1);
      d[i * w + j] = best;
    }
  }
  return d[a.size() * w + b.size()];
}

// " (did you mean "speed"?)" for a near miss among `options`, else nothing.
template <class Range>
std::string Suggest(std::string_view word, const Range& options) {
  // One more than the edits allowed, since the test below is strict. A word of 5 letters allows 1
  // edit, one of 9 letters allows 3.
  size_t best = std::max<size_t>(1, word.size() / 3) + 1;
  std::string_view pick;
  for (const auto& option : options) {
    std::string_view o(option);
    size_t d = EditDistance(word, o);
    // An exact match is no suggestion, but a name that differs only by case has distance 0 and is
    // offered. On a tie the earlier option stays.
    if (d < best && o != word) {
      best = d;
      pick = o;
    }
  }
  return pick.empty() ? std::string() : " (did you mean " + Quoted(pick) + "?)";
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
// Resolve relies on this to refuse such paths. The parts are views into `s`, which must outlive
// them.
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
  // Going through string_view compares the characters, where two plain C strings would compare
  // their addresses.
  return std::string_view(type.name) == GameObject::kTypeName;
}

// ---------------------------------------------------------------- values
// Each reader returns an empty string on success, else what was wrong.

std::string ReadBool(const Json& j, bool& v) {
  // No conversion from 0, 1 or "true". Here and in the readers below, `v` is assigned only after
  // the value has passed its checks, so a wrong value leaves the field as it was.
  if (!j.is_boolean()) return "expected true or false, got " + Describe(j);
  v = j.get<bool>();
  return {};
}

std::string ReadInt(const Json& j, int& v) {
  // Tested first because is_number_integer is also true for unsigned values, and a number above
  // the int64 range would turn negative if read as int64_t.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT_MAX)) return "integer out of range: " + j.dump();
    v = static_cast<int>(u);
    return {};
  }
  if (j.is_number_integer()) {
    auto i = j.get<int64_t>();
    // Compared while still 64 bits wide; after the cast to int an excess could no longer be seen.
    if (i < INT_MIN || i > INT_MAX) return "integer out of range: " + j.dump();
    v = static_cast<int>(i);
    return {};
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // Whole numbers in float form are accepted, so 3.0 gives 3 and 1e3 gives 1000, while 2.5 falls
    // through to the error. The range test comes before the cast, which is undefined for values an
    // int cannot hold.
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
  // Checked after narrowing, since a number such as 1e39 is finite as a double but not as a float.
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
  // The size is checked before anything is written, which lets callers try 3 numbers and then 4 on
  // the same array. A failure further on can leave `out` half filled, so callers pass a local
  // array.
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = static_cast<float>(j[i].get<double>());
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

template <int N>
std::string ReadVec(const Json& j, glm::vec<N, float, glm::defaultp>& v) {
  // Indexed directly by N, hence the two blanks at the front.
  static constexpr const char* kShapes[] = {"", "", "[x, y]", "[x, y, z]", "[x, y, z, w]"};
  float f[N];
  if (!ReadNumbers(j, f, N)) return std::string("expected ") + kShapes[N] + ", got " + Describe(j);
  for (int i = 0; i < N; ++i) v[i] = f[i];
  return {};
}

std::string ReadQuat(const Json& j, Quat& v) {
  float f[4];
  // The array's length picks the meaning: three numbers are Euler angles in degrees, four are a
  // quaternion.
  if (ReadNumbers(j, f, 3)) {
    v = Euler(f[0], f[1], f[2]);
    return {};
  }
  if (ReadNumbers(j, f, 4)) {
    Quat q;
    // Setting the members by name keeps the file's x, y, z, w order, whatever order a constructor
    // takes.
    q.x = f[0];
    q.y = f[1];
    q.z = f[2];
    q.w = f[3];
    float length = glm::length(q);
    // Such a length gives no direction and would make the division below meaningless. Other
    // lengths are scaled: [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1].
    if (length < 1e-6f) return "a quaternion cannot be [0, 0, 0, 0]";
    // Unit ones are kept exactly, so a dump loads back bit for bit.
    v = std::fabs(length - 1) < 1e-6f ? q : q / length;
    return {};
  }
  return "expected [x, y, z] Euler degrees or a quaternion [x, y, z, w], got " + Describe(j);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Marks a character that is no hex digit; ReadColor tests for a negative result.
  return -1;
}

std::string ReadColor(const Json& j, Color& v) {
  const std::string expected = "expected [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\", got ";
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return expected + Describe(j);
    // Alpha starts at 1, so "#RRGGBB" gives an opaque colour.
    float ch[4] = {1, 1, 1, 1};
    // Runs three times for 7 characters and four times for 9. In "#FF8000", i = 1 reads the
    // characters '8' and '0', so green is 128 / 255, about 0.5.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
      if (hi < 0 || lo < 0) return expected + Describe(j);
      ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    v = Color(ch[0], ch[1], ch[2], ch[3]);
    return {};
  }
  float f[4] = {1, 1, 1, 1};
  // With three numbers the fourth keeps its 1. The first call leaves `f` alone when the array has
  // another size, so trying the second is fine.
  if (!ReadNumbers(j, f, 3) && !ReadNumbers(j, f, 4)) return expected + Describe(j);
  for (float c : f)
    if (c < 0 || c > 1)
      return "colour channels go from 0 to 1, got " + j.dump() + " (use \"#RRGGBB\" for 0..255)";
  v = Color(f[0], f[1], f[2], f[3]);
  return {};
}

// ---------------------------------------------------------------- reports

// The problems of one file, each logged as one line "file: object: Type.field: what".
class FileReport {
 public:
  FileReport(LoadContext& ctx, std::string file) : ctx_(ctx), file_(std::move(file)) {}
  FileReport(const FileReport&) = delete;
  FileReport& operator=(const FileReport&) = delete;
  // Tells how many errors the limit hid: with a limit of 20, 23 errors give 20 lines and then "3
  // more errors not shown". Copying is disabled, so the line appears once, when the report goes
  // out of scope.
  ~FileReport() {
    if (count_ > ctx_.maxErrorsPerFile)
      Emit(file_ + ": " + std::to_string(count_ - ctx_.maxErrorsPerFile) + " more errors not shown");
  }

  void Error(std::string_view object, std::string_view field, std::string_view what) {
    // Counts past the limit too, because failed() and the closing line need the true number.
    if (++count_ > ctx_.maxErrorsPerFile) return;
    std::string line = file_;
    if (!object.empty()) line.append(": ").append(object);
    if (!field.empty()) line.append(": ").append(field);
    line.append(": ").append(what);
    Emit(std::move(line));
  }
  bool failed() const { return count_ > 0; }
  const std::string& file() const { return file_; }

 private:
  void Emit(std::string line) {
    // Each line goes both to the log and to the caller's list, so code can inspect what the log
    // shows.
    LogError(line);
    ctx_.errors.push_back(std::move(line));
  }
  LoadContext& ctx_;
  std::string file_;
  size_t count_ = 0;
};

// ---------------------------------------------------------------- document model

struct ObjectDesc;

// Where a reference lands once the file is built.
struct Target {
  // The description rather than the object, because targets are chosen before anything is built;
  // TargetObject turns it into the real one.
  ObjectDesc* desc = nullptr;
  std::vector<int> childPath;  // inside a prefab instance: child indices from the instance root
  int component = -1;          // index among the built object's components; -1 is the object
};

// A reference by path, settled after the whole file was read.
struct PendingRef {
  std::string label;  // "ShipController.escorts[2]": for messages, and to find the field again
  RefType type;
  std::string text;
  Target target;
};

// One entry of "components". Reading fills `component`; building moves it into the object, after
// which `built` points at it and `component` is empty.
struct ComponentDesc {
  std::string typeName;
  std::unique_ptr<Component> component;  // filled in, not yet attached
  Component* built = nullptr;
  std::vector<PendingRef> refs;
};

// One entry of "overrides": new field values for a component that comes with the prefab.
struct OverrideDesc {
  std::string typeName;
  std::string objectPath;
  Target target;  // the instance's component
  // Points into the parsed file, which therefore has to stay alive until the instance is built.
  const Json* fields = nullptr;
  std::optional<bool> enabled;
  std::vector<PendingRef> refs;
};

struct ObjectDesc {
  std::string name;
  std::string path;
  // Settings are optional so that a key missing from the file leaves a prefab instance with its
  // template's value.
  std::optional<bool> active;
  std::optional<int> layer;
  std::optional<std::string> tag;
  std::optional<Vec3> position, scale;
  std::optional<Quat> rotation;
  GameObject* prefab = nullptr;  // the template, when this object is a prefab instance
  std::vector<ComponentDesc> components;
  std::vector<OverrideDesc> overrides;
  // Held by pointer so that a description keeps its address while the lists grow; Target, Node and
  // the root index all point at descriptions.
  std::vector<std::unique_ptr<ObjectDesc>> children;
  GameObject* built = nullptr;
};

Object* TargetObject(const Target& t) {
  // Valid once the description has been built. The child indices were taken from the template and
  // are used on the copy, so CopyTree has to keep the order of children and components.
  GameObject* g = t.desc->built;
  for (int i : t.childPath) g = &g->transform().GetChild(i)->gameObject();
  return t.component < 0 ? static_cast<Object*>(g) : g->components()[static_cast<size_t>(t.component)].get();
}

// A component that a reference could pick.
struct Candidate {
  int index;
  const Object* object;
  const char* typeName;
};

// Picks the object (-1) or the one component that fits `type`, narrowed to class `suffix`
// when given. `path` is the object's path, for naming a choice ("Ship:Stay"); `whereText`
// names the object in messages when it has no path.
bool Pick(const std::vector<Candidate>& candidates, const RefType& type, std::string_view suffix,
          const std::string& path, const char* whereText, int* index, std::string* why) {
  // A field for a GameObject needs no component, so a class suffix is refused rather than ignored.
  if (IsGameObjectType(type)) {
    if (!suffix.empty()) {
      *why = "a GameObject field takes the object's path without \":" + std::string(suffix) + "\"";
      return false;
    }
    *index = -1;
    return true;
  }
  // Counts all fitting components but remembers the first; success needs a count of exactly one.
  // On failure `index` may still have been set, so callers must look at the result first.
  int count = 0;
  bool namedButWrong = false;
  for (const Candidate& c : candidates) {
    if (!suffix.empty() && suffix != c.typeName) continue;
    if (!type.accepts(c.object)) {
      // Also set when no suffix was given, but read only in the message for a named class.
      namedButWrong = true;
      continue;
    }
    if (count++ == 0) *index = c.index;
  }
  if (count == 1) return true;
  std::string typeName = type.name;
  std::string choices;
  // Lists each fitting component as a full reference, ready to be pasted into the file. It is
  // shown only if the object has a path and no class was named.
  for (const Candidate& c : candidates)
    if (type.accepts(c.object))
      choices.append(choices.empty() ? "" : " or ").append(Quoted(path + ":" + c.typeName));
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

// Indices match the object's own component list, with the Transform included, so a picked index
// can be used on it directly.
std::vector<Candidate> ComponentsOf(const GameObject& g) {
  std::vector<Candidate> out;
  const auto& comps = g.components();
  for (size_t i = 0; i < comps.size(); ++i)
    out.push_back({static_cast<int>(i), comps[i].get(), comps[i]->TypeName()});
  return out;
}

// ---------------------------------------------------------------- session

// One top-level load: the files being read (to catch loops) and the ones that failed.
class Session {
 public:
  // The cache belongs to the engine and outlives the session. The two lists of files start empty
  // for each load, so a file that failed once is tried again by the next load.
  explicit Session(LoadContext& context) : ctx(context), cache(Engine::Current().Module<AssetCache>()) {}

  LoadContext& ctx;
  AssetCache& cache;
  // Stands for the transform of an object not built yet when references are checked.
  Transform probe;

  // Gives the key under which files are cached and compared. Trailing slashes of the root are
  // dropped, so "content" and "content/" lead to the same key. An empty root leaves the path as it
  // is.
  std::string DiskPath(const std::string& rel) const {
    std::string root = ctx.contentRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root.empty() ? rel : root + "/" + rel;
  }

  // Null with `why` set when the prefab cannot be had; `reported` tells whether its own file said why.
  GameObject* Prefab(std::string_view path, std::string* why, bool* reported);
  Asset* AssetAt(std::string_view path, std::string* why, bool* reported);
  // Builds a scene file into the active scene; `roots` receives its new root objects.
  bool SceneFile(std::string_view path, std::vector<GameObject*>& roots);

 private:
  // False (with `why`) when the path is refused, or the file failed or is being read already.
  bool Begin(std::string_view path, std::string* rel, std::string* key, std::string* why);
  bool ReadText(const std::string& key, std::string* text, std::string* why);
  bool Parse(FileReport& report, const std::string& text, Json* doc);
  std::string Chain(const std::string& key) const;

  // Used as a stack of the files now being read, the innermost last; a key found here again means
  // a loop.
  std::vector<std::string> inProgress_;
  // Files whose contents had errors. A second reference to one gets a short message instead of the
  // same errors repeated.
  std::set<std::string> failed_;
};

// ---------------------------------------------------------------- field reader

// Keys of a component, override or asset object that are not fields.
constexpr std::string_view kComponentKeys[] = {"type", "enabled"};
// "type" is not allowed in an override, but is listed so that Finish does not report it a second
// time after ReadOverrides has.
constexpr std::string_view kOverrideKeys[] = {"type", "enabled"};
constexpr std::string_view kAssetKeys[] = {"type"};

bool IsReserved(std::span<const std::string_view> reserved, std::string_view name) {
  return std::find(reserved.begin(), reserved.end(), name) != reserved.end();
}

// "Ship.speed", "Ship.escorts[2]" (a list element ignores its name), "Image.@type".
std::string FieldLabel(const std::string& prefix, const char* name, bool element,
                       std::span<const std::string_view> reserved) {
  // FieldReader and RefSetter both build labels here, and a stored reference is found again by
  // comparing them, so the two must keep producing identical text.
  if (element) return prefix;
  return prefix + (IsReserved(reserved, name) ? ".@" : ".") + name;
}

// Fills a component's (or asset's, or nested struct's) fields from JSON through its Fields().
class FieldReader final : public FieldVisitor {
 public:
  // What a reader and its nested readers share. It holds references, objectPath among them, so the
  // string passed in must outlive it.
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

  void Visit(const char* n, bool& v) override { Take(n, v, ReadBool); }
  void Visit(const char* n, int& v) override { Take(n, v, ReadInt); }
  void Visit(const char* n, float& v) override { Take(n, v, ReadFloat); }
  void Visit(const char* n, std::string& v) override { Take(n, v, ReadString); }
  void Visit(const char* n, Vec2& v) override { Take(n, v, ReadVec<2>); }
  void Visit(const char* n, Vec3& v) override { Take(n, v, ReadVec<3>); }
  void Visit(const char* n, Vec4& v) override { Take(n, v, ReadVec<4>); }
  void Visit(const char* n, Quat& v) override { Take(n, v, ReadQuat); }
  void Visit(const char* n, Color& v) override { Take(n, v, ReadColor); }

  // Enums are given by name, and the value stored is the name's place in `names`, so that list has
  // to follow the enum's numbering from 0.
  void VisitEnum(const char* n, int& v, std::span<const char* const> names) override {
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
    Fail(n, "unknown enum name " + Quoted(s) + Suggest(s, names) + "; expected one of " + list);
  }

  void VisitRef(const char* n, RefBase& ref, const RefType& type) override {
    const Json* j = Find(n);
    if (!j) return;
    // Null and an empty text both clear the reference, which lets an override remove one that the
    // prefab sets.
    if (j->is_null() || (j->is_string() && j->get_ref<const std::string&>().empty())) {
      ref.Reset();
      return;
    }
    if (j->is_string()) {
      if (!env_.pathRefs) {
        Fail(n, "a data asset cannot reference scene objects (" + Describe(*j) +
                    "); use {\"prefab\": path} or {\"asset\": path}");
      } else if (env_.refs) {
        // Only noted here, since the object named may come later in the file; Resolve finds it
        // once everything has been read. Without a list the reference was already noted by an
        // earlier pass, and the field keeps its value for now.
        env_.refs->push_back({Label(n), type, j->get<std::string>(), {}});
      }
      return;
    }
    // Exactly one key is required, so an object with both "prefab" and "asset" gets the error
    // below.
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
    Fail(
        n,
        "expected a reference: a path \"Object/Child\", {\"prefab\": path}, {\"asset\": path} or null, got " +
            Describe(*j));
  }

  void VisitList(const char* n, ListAccess& list) override {
    const Json* j = Find(n);
    if (!j) return;
    if (!j->is_array()) {
      Fail(n, "expected a list [...], got " + Describe(*j));
      return;
    }
    // The file's list sets the length: 2 entries for a list that held 5 leave 2. RefSetter later
    // relies on this size when it looks for elements.
    list.Resize(j->size());
    std::string label = Label(n);
    for (size_t i = 0; i < j->size(); ++i) {
      // The element reader takes the JSON value itself, and its label carries the index, as in
      // "Ship.escorts[2]".
      FieldReader element(env_, (*j)[i], label + "[" + std::to_string(i) + "]");
      list.VisitElement(i, element);
    }
  }

  void VisitStruct(const char* n, const std::function<void(FieldVisitor&)>& fields) override {
    const Json* j = Find(n);
    if (!j) return;
    if (!j->is_object()) {
      Fail(n, "expected an object of fields {...}, got " + Describe(*j));
      return;
    }
    // A nested struct has no reserved keys, so a field called "type" needs no '@' in there.
    FieldReader inner(env_, *j, Label(n), {});
    fields(inner);
    // Each struct reports its own unknown keys, because the outer reader sees the struct as a
    // single matched key.
    inner.Finish();
  }

  // Reports every key that no field took.
  void Finish() {
    // An element's value has no keys of its own to check; if it is a struct, VisitStruct has
    // already checked it.
    if (element_ || !value_->is_object()) return;
    size_t reservedHere = 0;
    for (std::string_view r : reserved_) reservedHere += value_->contains(r) ? 1 : 0;
    // Quick way out when the keys add up: with "type", "enabled" and a matched "speed", 1 + 2
    // covers all 3 keys.
    if (matched_ + reservedHere >= value_->size()) return;
    for (const auto& [key, val] : value_->items()) {
      if (IsReserved(reserved_, key)) continue;
      if (std::find(visited_.begin(), visited_.end(), key) != visited_.end()) continue;
      std::string why =
          visited_.empty() ? "unknown field (it has no fields)" : "unknown field" + Suggest(key, visited_);
      // Catches an '@' put before a field whose name is not reserved, such as "@speed".
      if (key.size() > 1 && key[0] == '@' &&
          std::find(visited_.begin(), visited_.end(), key.substr(1)) != visited_.end())
        why = "unknown field (\"" + key.substr(1) + "\" needs no '@')";
      env_.report.Error(env_.objectPath, prefix_ + "." + key, why);
    }
  }

 private:
  // A field named like one of the caller's keys ("type") is written with an '@' ("@type").
  const Json* Find(const char* name) {
    if (element_) return value_;
    // The name is noted in the form the file must use, even if the key is absent, so that Finish
    // can suggest it for a misspelt one.
    if (IsReserved(reserved_, name))
      visited_.push_back(std::string("@") + name);
    else
      visited_.emplace_back(name);
    auto it = value_->find(visited_.back());
    if (it == value_->end()) return nullptr;
    ++matched_;
    return &*it;
  }
  std::string Label(const char* name) const { return FieldLabel(prefix_, name, element_, reserved_); }
  void Fail(const char* name, const std::string& what) {
    env_.report.Error(env_.objectPath, Label(name), what);
  }

  template <class T>
  void Take(const char* name, T& v, std::string (*read)(const Json&, T&)) {
    // An absent key is no error; the field keeps the value it had, the class default or the
    // prefab's.
    if (const Json* j = Find(name)) {
      std::string why = read(*j, v);
      if (!why.empty()) Fail(name, why);
    }
  }

  void ReadPrefabRef(const char* n, RefBase& ref, const RefType& type, const std::string& path) {
    std::string why;
    bool reported = false;
    // This can read, check and build another whole file before the current one goes on.
    GameObject* root = env_.session.Prefab(path, &why, &reported);
    if (!root) {
      // Reported for this file as well, even if the prefab's own file has listed its errors, so a
      // file that needs a broken prefab fails too.
      Fail(n, "prefab " + Quoted(path) + ": " + why);
      return;
    }
    int index = -1;
    std::string where = "the root of prefab " + Quoted(path);
    // No path is passed because this form of reference has no place for a class name. The message
    // then uses `where` and offers no choices.
    if (!Pick(ComponentsOf(*root), type, {}, {}, where.c_str(), &index, &why)) {
      Fail(n, why);
      return;
    }
    // Points at the template itself, not at an instance of it. Both branches need the common type
    // Object*, hence the cast.
    ref.Set(index < 0 ? static_cast<Object*>(root) : root->components()[static_cast<size_t>(index)].get());
  }

  void ReadAssetRef(const char* n, RefBase& ref, const RefType& type, const std::string& path) {
    std::string why;
    bool reported = false;
    Asset* asset = env_.session.AssetAt(path, &why, &reported);
    if (!asset) {
      Fail(n, "asset " + Quoted(path) + ": " + why);
      return;
    }
    // The asset loaded well and stays cached; it just does not fit this field.
    if (!type.accepts(asset)) {
      Fail(n, "asset " + Quoted(path) + " is a " + asset->TypeName() + ", not a " + type.name);
      return;
    }
    ref.Set(asset);
  }

  // Kept by reference and shared with nested readers, so the Env must outlive them all.
  const Env& env_;
  const Json* value_;
  std::string prefix_;
  bool element_ = false;
  std::span<const std::string_view> reserved_;
  // Field names asked for so far, as spelt in the file. They serve both to detect unknown keys and
  // to suggest the right one.
  std::vector<std::string> visited_;
  size_t matched_ = 0;
};

// Sets the references found by path, walking the fields in the same shape as FieldReader.
class RefSetter final : public FieldVisitor {
 public:
  using Targets = std::vector<std::pair<std::string, Object*>>;
  RefSetter(const Targets& targets, std::string prefix, bool element,
            std::span<const std::string_view> reserved)
      : targets_(targets), prefix_(std::move(prefix)), element_(element), reserved_(reserved) {}

  // Plain values were already set by FieldReader, so this walk passes over them.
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
  void VisitRef(const char* n, RefBase& ref, const RefType&) override {
    // The label is rebuilt on the way down, for example "ShipController.escorts[2]", and compared
    // with the noted ones. A reference without a match is left alone, so those to prefabs and
    // assets survive.
    std::string label = Label(n);
    for (const auto& [l, object] : targets_)
      if (l == label) ref.Set(object);
  }
  void VisitList(const char* n, ListAccess& list) override {
    std::string label = Label(n);
    // Uses the list's present size, so FieldReader must have sized this same component's list
    // beforehand.
    for (size_t i = 0; i < list.Size(); ++i) {
      RefSetter element(targets_, label + "[" + std::to_string(i) + "]", true, {});
      list.VisitElement(i, element);
    }
  }
  void VisitStruct(const char* n, const std::function<void(FieldVisitor&)>& fields) override {
    // Empty reserved keys, as in FieldReader::VisitStruct; otherwise the labels would differ and
    // the references would not be found.
    RefSetter inner(targets_, Label(n), false, {});
    fields(inner);
  }

 private:
  std::string Label(const char* name) const { return FieldLabel(prefix_, name, element_, reserved_); }
  const Targets& targets_;
  std::string prefix_;
  bool element_;
  std::span<const std::string_view> reserved_;
};

// Serves the suggestions for a misspelt key. A new key needs an entry here and its own handling in
// ReadObject.
constexpr std::string_view kObjectKeys[] = {"name",       "prefab",   "active",   "layer",
                                            "tag",        "position", "rotation", "scale",
                                            "components", "children", "overrides"};

// ---------------------------------------------------------------- scene and prefab documents

// One scene or prefab file: read and checked whole, then built.
class Document {
 public:
  Document(Session& session, FileReport& report, bool prefabFile)
      : session_(session), report_(report), prefabFile_(prefabFile) {}

  // True when the whole file is sound; nothing is created in the scene.
  bool Read(const Json& doc) {
    if (!doc.is_object()) {
      report_.Error({}, {}, "expected {\"objects\": [...]}, got " + Describe(doc));
      return false;
    }
    // An unknown key is an error, but reading goes on so that the rest of the file is checked too.
    for (const auto& [key, val] : doc.items())
      if (key != "objects") report_.Error({}, key, "unknown key (a file holds only \"objects\")");
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
      report_.Error({}, "objects",
                    objects == doc.end() ? "missing: expected \"objects\": [...]"
                                         : "expected a list [...], got " + Describe(*objects));
      return false;
    }
    if (prefabFile_ && objects->size() != 1) {
      report_.Error(
          {}, "objects",
          "a prefab file holds exactly one object, its root; found " + std::to_string(objects->size()));
      return false;
    }
    // An entry that is not an object comes back null, its error already reported, and is skipped.
    for (size_t i = 0; i < objects->size(); ++i)
      if (auto d = ReadObject((*objects)[i], {}, "objects[" + std::to_string(i) + "]"))
        roots_.push_back(std::move(d));
    // References are checked even after other errors, so one pass shows every problem.
    for (auto& root : roots_) ResolveTree(*root);
    // A single error anywhere in the file is enough to refuse it, which is why readers may store
    // placeholder values after reporting.
    return !report_.failed();
  }

  // Creates the objects (as one template when `asTemplate`) and sets the references.
  void Build(bool asTemplate) {
    // Call only after Read returned true. All objects are created before any reference is set,
    // because a reference may point to one further down the file.
    for (auto& root : roots_) BuildObject(*root, nullptr, asTemplate);
    for (const RefJob& job : refJobs_) {
      RefSetter::Targets targets;
      for (const PendingRef& r : *job.refs) targets.emplace_back(r.label, TargetObject(r.target));
      RefSetter setter(targets, job.prefix, false, job.reserved);
      // Walking the component's fields again is how the setter reaches the members, since the
      // labels alone hold no address.
      job.component->Fields(setter);
    }
  }

  std::vector<GameObject*> BuiltRoots() const {
    std::vector<GameObject*> out;
    for (const auto& root : roots_)
      if (root->built) out.push_back(root->built);
    return out;
  }

 private:
  // A place reached while following a path. With `tmpl` null it is the described object itself;
  // otherwise `tmpl` is an object within its prefab and `childPath` leads there from the instance
  // root.
  struct Node {
    ObjectDesc* desc = nullptr;
    const GameObject* tmpl = nullptr;  // an object inside desc's prefab instance
    std::vector<int> childPath;
  };
  // Work left for the end of Build. It points into the descriptions, which must not move or grow
  // meanwhile.
  struct RefJob {
    Component* component;
    std::string prefix;
    std::span<const std::string_view> reserved;
    const std::vector<PendingRef>* refs;
  };

  FieldReader::Env EnvFor(const std::string& objectPath, std::vector<PendingRef>* refs) {
    return {session_, report_, objectPath, true, refs};
  }

  std::unique_ptr<ObjectDesc> ReadObject(const Json& j, const std::string& parentPath,
                                         const std::string& label) {
    // Names the object by position, as in "Ship/children[2]", for when its own name is missing or
    // unusable.
    std::string fallback = parentPath.empty() ? label : parentPath + "/" + label;
    if (!j.is_object()) {
      report_.Error(fallback, {}, "expected an object {...}, got " + Describe(j));
      return nullptr;
    }
    auto d = std::make_unique<ObjectDesc>();
    d->name = "GameObject";
    bool nameOk = true;
    // The name is read ahead of the loop below because children and messages need the object's
    // path, and the loop meets keys in sorted order, "children" before "name".
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) {
        report_.Error(fallback, "name", "expected a string, got " + Describe(*it));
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
    // A provisional path for messages about the prefab, whose own name may still replace the
    // default one.
    std::string named =
        nameOk && j.contains("name") ? (parentPath.empty() ? d->name : parentPath + "/" + d->name) : fallback;
    if (auto it = j.find("prefab"); it != j.end()) {
      if (!it->is_string()) {
        report_.Error(named, "prefab", "expected a content path string, got " + Describe(*it));
        prefabFailed = true;
      } else {
        std::string why;
        bool reported = false;
        // Loaded at once, since the default name, the overrides and references into the instance
        // all need the template.
        d->prefab = session_.Prefab(it->get_ref<const std::string&>(), &why, &reported);
        if (!d->prefab) {
          report_.Error(named, "prefab", Quoted(it->get_ref<const std::string&>()) + ": " + why);
          prefabFailed = true;
        } else if (!j.contains("name")) {
          // An instance without a name is called what its template is called.
          d->name = d->prefab->name;
        }
      }
    }
    d->path = !nameOk ? fallback : parentPath.empty() ? d->name : parentPath + "/" + d->name;

    for (const auto& [key, val] : j.items()) {
      auto check = [&](const std::string& why) {
        if (!why.empty()) report_.Error(d->path, key, why);
      };
      if (key == "name" || key == "prefab" || key == "overrides") continue;
      if (key == "active") {
        bool v = true;
        check(ReadBool(val, v));
        // A wrong value stores the placeholder, which never reaches an object because the reported
        // error keeps the file from being built.
        d->active = v;
      } else if (key == "layer") {
        int v = 0;
        std::string why = ReadInt(val, v);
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
        for (size_t i = 0; i < val.size(); ++i) ReadComponent(*d, val[i], i);
      } else if (key == "children") {
        if (!val.is_array()) {
          check("expected a list [...], got " + Describe(val));
          continue;
        }
        // Children are read in file order and keep it, so building adds them in the same order.
        for (size_t i = 0; i < val.size(); ++i)
          if (auto c = ReadObject(val[i], d->path, "children[" + std::to_string(i) + "]"))
            d->children.push_back(std::move(c));
      } else {
        report_.Error(d->path, key, "unknown key" + Suggest(key, kObjectKeys));
      }
    }
    // If the prefab was named but failed to load, its overrides are passed over without a further
    // message, as there is nothing to check them against.
    if (auto it = j.find("overrides"); it != j.end()) {
      if (d->prefab)
        ReadOverrides(*d, *it);
      else if (!prefabFailed)
        report_.Error(d->path, "overrides",
                      "only a prefab instance (an object with \"prefab\") has overrides");
    }
    return d;
  }

  void ReadComponent(ObjectDesc& d, const Json& j, size_t i) {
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
    // Must come before Create, which would succeed because Transform is in the registry.
    if (typeName == Transform::kTypeName) {
      report_.Error(
          d.path, typeName,
          "every object has one; set it with the object's \"position\", \"rotation\" and \"scale\"");
      return;
    }
    // This instance is the one later attached. Filling it now lets its fields be checked without
    // an object.
    std::unique_ptr<Component> c = session_.ctx.components->Create(typeName);
    if (!c) {
      report_.Error(d.path, typeName,
                    "unknown component type" + Suggest(typeName, session_.ctx.components->Names()));
      return;
    }
    ComponentDesc cd;
    cd.typeName = typeName;
    if (auto en = j.find("enabled"); en != j.end()) {
      bool enabled = true;
      std::string why = ReadBool(*en, enabled);
      if (!why.empty()) report_.Error(d.path, typeName + ".enabled", why);
      // Only false is passed on; with true or no key the component keeps the state it was created
      // in.
      if (!enabled) c->SetEnabled(false);
    }
    // The reader's environment points at cd.refs, so reading has to be finished before `cd` is
    // moved into the list.
    FieldReader::Env env = EnvFor(d.path, &cd.refs);
    FieldReader reader(env, j, typeName, kComponentKeys);
    c->Fields(reader);
    reader.Finish();
    // Runs after the fields are filled, since the component judges the values it now holds.
    ReportProblems(*c, d.path, typeName);
    cd.component = std::move(c);
    d.components.push_back(std::move(cd));
  }

  // "Type" or "Child/Path:Type" → fields of that component of the prefab.
  void ReadOverrides(ObjectDesc& d, const Json& j) {
    if (!j.is_object()) {
      report_.Error(d.path, "overrides",
                    "expected {\"Type\": {...}, \"Child/Path:Type\": {...}}, got " + Describe(j));
      return;
    }
    for (const auto& [key, val] : j.items()) {
      // "Turret/Gun:Weapon" splits into the child path "Turret/Gun" and the class "Weapon"; a key
      // without a colon is a class on the instance's root.
      size_t colon = key.find(':');
      std::string childPath = colon == std::string::npos ? std::string() : key.substr(0, colon);
      std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
      std::string label = "overrides[" + Quoted(key) + "]";
      // The walk starts at the template's root and goes down one name at a time, collecting child
      // indices on the way. Children that the file adds to the instance are not searched.
      Node node{&d, d.prefab, {}};
      std::string objectPath = d.path;
      if (!childPath.empty()) {
        for (std::string_view part : Split(childPath, '/')) {
          std::vector<Node> found;
          std::vector<std::string> names;
          for (size_t i = 0; i < node.tmpl->transform().children().size(); ++i) {
            const GameObject& child = node.tmpl->transform().children()[i]->gameObject();
            names.push_back(child.name);
            if (child.name != part) continue;
            Node next = node;
            next.tmpl = &child;
            next.childPath.push_back(static_cast<int>(i));
            found.push_back(std::move(next));
          }
          // A name must lead to exactly one child. None or several is an error, as the override
          // could not tell where to go.
          if (found.size() != 1) {
            report_.Error(d.path, label,
                          found.empty() ? Quoted(objectPath) + " has no child " + Quoted(part) +
                                              " in its prefab" + Suggest(part, names)
                                        : Quoted(objectPath + "/" + std::string(part)) + " names " +
                                              std::to_string(found.size()) + " objects");
            // Marks the path as failed: the break leaves only the inner loop, and the test after
            // it skips this override.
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
      // Starts at 1 to leave out the Transform, which was refused above and should not be
      // suggested either.
      for (size_t i = 1; i < comps.size(); ++i) {
        names.emplace_back(comps[i]->TypeName());
        // Keeps the first match and counts the rest. With two BoxColliders the count is 2 and the
        // override is refused.
        if (typeName == comps[i]->TypeName() && count++ == 0) index = static_cast<int>(i);
      }
      if (count != 1) {
        report_.Error(d.path, label,
                      count == 0 ? Quoted(objectPath) + " has no " + typeName + " component in its prefab" +
                                       Suggest(typeName, names)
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
      o.objectPath = objectPath;
      o.target = {&d, node.childPath, index};
      // Kept for Build, which reads the same values again, this time into the instance's
      // component.
      o.fields = &val;
      if (auto en = val.find("enabled"); en != val.end()) {
        bool enabled = true;
        std::string why = ReadBool(*en, enabled);
        if (!why.empty()) report_.Error(objectPath, typeName + ".enabled", why);
        o.enabled = enabled;
      }
      // The values are checked on a blank of the class now and set on the instance when it is built.
      std::unique_ptr<Component> scratch(comps[static_cast<size_t>(index)]->NewBlank());
      // This pass notes the path references; the one in BuildObject passes no list, so they are
      // not noted twice.
      FieldReader::Env env = EnvFor(o.objectPath, &o.refs);
      FieldReader reader(env, val, typeName, kOverrideKeys);
      scratch->Fields(reader);
      reader.Finish();
      ReportProblems(*scratch, objectPath, typeName);
      d.overrides.push_back(std::move(o));
    }
  }

  void ReportProblems(const Component& c, const std::string& objectPath, const std::string& typeName) {
    std::vector<FieldProblem> problems;
    // The class's own checks on its values. Each problem counts as an error of the file, so it
    // stops the build like a malformed value.
    c.CheckFields(problems);
    for (const FieldProblem& p : problems) report_.Error(objectPath, typeName + "." + p.field, p.why);
  }

  // ------------------------------------------------------------ references

  void ResolveTree(ObjectDesc& d) {
    // Runs after all roots are read, so a path can lead to any object of the file. References in
    // an override are reported under the prefab object they belong to.
    for (ComponentDesc& c : d.components)
      for (PendingRef& r : c.refs) Resolve(r, d.path);
    for (OverrideDesc& o : d.overrides)
      for (PendingRef& r : o.refs) Resolve(r, o.objectPath);
    for (auto& child : d.children) ResolveTree(*child);
  }

  // The children of `n` called `name`; `names`, when given, receives every child's name.
  void ChildrenNamed(const Node& n, std::string_view name, std::vector<Node>& out,
                     std::vector<std::string>* names) {
    auto fromTemplate = [&](const GameObject& parent) {
      const auto& kids = parent.transform().children();
      for (size_t i = 0; i < kids.size(); ++i) {
        const GameObject& child = kids[i]->gameObject();
        if (names) names->push_back(child.name);
        if (child.name != name) continue;
        // Extends the parent's index path by one, so the child of an object at {0} that sits in
        // third place gets {0, 2}.
        Node next{n.desc, &child, n.childPath};
        next.childPath.push_back(static_cast<int>(i));
        out.push_back(std::move(next));
      }
    };
    // Within a template only its own children exist, as a file can add children to the instance's
    // root alone.
    if (n.tmpl) {
      fromTemplate(*n.tmpl);
      return;
    }
    // An instance has the template's children as well as those the file adds. Both are searched,
    // so a name present in both counts as two and the path is ambiguous.
    if (n.desc->prefab) fromTemplate(*n.desc->prefab);
    for (auto& child : n.desc->children) {
      if (names) names->push_back(child->name);
      // The child has a description of its own, so the index path starts afresh there.
      if (child->name == name) out.push_back(Node{child.get(), nullptr, {}});
    }
  }

  std::vector<Candidate> CandidatesOf(const Node& n) {
    if (n.tmpl) return ComponentsOf(*n.tmpl);
    std::vector<Candidate> out;
    // Foretells where BuildObject will put the file's components. A plain object has its Transform
    // at 0, so they start at 1; a template with 3 components makes the first added one number 3.
    int offset = 1;
    if (n.desc->prefab) {
      out = ComponentsOf(*n.desc->prefab);
      offset = static_cast<int>(out.size());
    } else {
      // The object's Transform does not exist yet, so the session's spare one answers the type
      // test.
      out.push_back({0, &session_.probe, Transform::kTypeName});
    }
    for (size_t i = 0; i < n.desc->components.size(); ++i) {
      const ComponentDesc& c = n.desc->components[i];
      out.push_back({offset + static_cast<int>(i), c.component.get(), c.component->TypeName()});
    }
    return out;
  }

  void Resolve(PendingRef& r, const std::string& objectPath) {
    auto fail = [&](const std::string& why) { report_.Error(objectPath, r.label, why); };
    std::string_view text = r.text;
    size_t colon = text.find(':');
    // Without a colon this takes the whole text, since the length is then npos.
    std::string_view path = text.substr(0, colon);
    std::string_view suffix = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    std::vector<std::string_view> parts = Split(path, '/');
    // An empty part means a stray slash, as in "/Ship" or "Ship//Gun"; the second test catches
    // "Ship:" with no class after the colon.
    if (std::find(parts.begin(), parts.end(), std::string_view()) != parts.end() ||
        (colon != std::string_view::npos && suffix.empty())) {
      fail("bad reference path " + Quoted(text) + "; expected \"Object/Child\" or \"Object/Child:Type\"");
      return;
    }
    // Filled on first use, when all roots have been read. The keys are views of the names in the
    // descriptions, which stay in place and unchanged.
    if (rootIndex_.empty())
      for (auto& root : roots_) rootIndex_.emplace(root->name, root.get());
    std::vector<Node> found;
    auto [first, last] = rootIndex_.equal_range(parts[0]);
    for (auto it = first; it != last; ++it) found.push_back(Node{it->second, nullptr, {}});
    std::string walked(parts[0]);
    Node at;
    // On each turn `found` holds the matches for part i. For "Ship/Gun" the first turn checks
    // "Ship" and fetches its children called "Gun"; the second checks those and stops.
    for (size_t i = 0;; ++i) {
      if (found.empty()) {
        std::vector<std::string> names;
        if (i == 0) {
          for (auto& root : roots_) names.push_back(root->name);
          fail("no object " + Quoted(parts[0]) + " at the top of the file" + Suggest(parts[0], names));
        } else {
          // The search is repeated just to collect the children's names for the suggestion;
          // `found` stays empty.
          ChildrenNamed(at, parts[i], found, &names);
          fail(Quoted(walked) + " has no child " + Quoted(parts[i]) + Suggest(parts[i], names));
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
      // The parent is kept in `at`, both to search its children now and to list them if the next
      // turn finds none.
      at = std::move(found.front());
      found.clear();
      ChildrenNamed(at, parts[i + 1], found, nullptr);
    }
    const Node& node = found.front();
    int index = -1;
    std::string why;
    // No substitute text is needed for messages, because `walked` always has at least one part
    // here.
    if (!Pick(CandidatesOf(node), r.type, suffix, walked, nullptr, &index, &why)) {
      fail(why);
      return;
    }
    r.target = Target{node.desc, node.childPath, index};
  }

  // ------------------------------------------------------------ building

  // A prefab instance: the template copied with its inner references remapped to the copy.
  static GameObject* Clone(const GameObject& src, Transform* parent, bool asTemplate) {
    return Engine::Current().CopyTree(src, parent, asTemplate);
  }

  void BuildObject(ObjectDesc& d, Transform* parent, bool asTemplate) {
    Engine& e = Engine::Current();
    // A template root is created without a parent; its children are ordinary objects placed below
    // it, which is why the recursion at the end passes false.
    GameObject* g = d.prefab     ? Clone(*d.prefab, parent, asTemplate)
                    : asTemplate ? e.CreateTemplate(d.name)
                                 : e.CreateGameObject(d.name, parent);
    // Recorded before anything else is set, so that the cleanup after an exception can find this
    // object.
    d.built = g;
    // Gives a copied instance the name from the file, or the template's own if the file had none.
    g->name = d.name;
    if (d.layer) g->layer = *d.layer;
    if (d.tag) g->tag = *d.tag;
    Transform& t = g->transform();
    if (d.position) t.SetLocalPosition(*d.position);
    if (d.rotation) t.SetLocalRotation(*d.rotation);
    if (d.scale) t.SetLocalScale(*d.scale);
    if (d.active) g->SetActive(*d.active);
    for (ComponentDesc& c : d.components) {
      // Components are added in file order, right after those of the template, which is the
      // numbering CandidatesOf promised to the references.
      c.built = g->AddComponent(std::move(c.component));
      // The pointer to the references stays good because d.components no longer changes once
      // building has begun.
      if (!c.refs.empty()) refJobs_.push_back({c.built, c.typeName, kComponentKeys, &c.refs});
    }
    for (OverrideDesc& o : d.overrides) {
      // Works before the children are built, since the target lies in the part copied from the
      // prefab. The cast holds because overrides always pick a component, never the object.
      auto* target = static_cast<Component*>(TargetObject(o.target));
      FieldReader::Env env = EnvFor(o.objectPath, nullptr);
      FieldReader reader(env, *o.fields, o.typeName, kOverrideKeys);
      // Keys the override leaves out keep the template's values. Finish is not called again, as
      // unknown keys were reported when the file was read.
      target->Fields(reader);
      if (o.enabled) target->SetEnabled(*o.enabled);
      if (!o.refs.empty()) refJobs_.push_back({target, o.typeName, kOverrideKeys, &o.refs});
    }
    for (auto& child : d.children) BuildObject(*child, &t, false);
  }

  Session& session_;
  FileReport& report_;
  bool prefabFile_;
  std::vector<std::unique_ptr<ObjectDesc>> roots_;
  std::unordered_multimap<std::string_view, ObjectDesc*> rootIndex_;
  std::vector<RefJob> refJobs_;
};

// ---------------------------------------------------------------- session: files

bool Session::Begin(std::string_view path, std::string* rel, std::string* key, std::string* why) {
  *rel = NormalizeContentPath(path, why);
  // An empty result means the path was refused, and `why` already says so.
  if (rel->empty()) return false;
  *key = DiskPath(*rel);
  // Tested before the loop check, so a file that already failed is not read again in this session.
  // The caller adds the key to the files in progress after reading its text.
  if (failed_.count(*key)) {
    *why = "did not load (its errors are above)";
    return false;
  }
  if (std::find(inProgress_.begin(), inProgress_.end(), *key) != inProgress_.end()) {
    *why = "files include each other in a loop: " + Chain(*key);
    return false;
  }
  return true;
}

std::string Session::Chain(const std::string& key) const {
  std::string chain;
  // Starts at the earlier visit, leaving out files that merely led there: with s, a and b in
  // progress, key a gives "a -> b -> a".
  auto at = std::find(inProgress_.begin(), inProgress_.end(), key);
  for (auto it = at; it != inProgress_.end(); ++it) chain += *it + " -> ";
  return chain + key;
}

bool Session::ReadText(const std::string& key, std::string* text, std::string* why) {
  std::error_code ec;
  // The overloads with an error code do not throw, so a path that cannot be examined ends as a
  // message here.
  if (!std::filesystem::is_regular_file(key, ec)) {
    *why = std::filesystem::exists(key, ec) ? "cannot open " + key + ": not a file"
                                            : "cannot open " + key + ": no such file";
    return false;
  }
  // Binary mode keeps the bytes as they are; translated line ends could make the number read
  // differ from the size measured.
  std::ifstream in(key, std::ios::binary);
  if (!in) {
    *why = "cannot open " + key;
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, which is treated as size 0 rather than turned into a huge unsigned
  // number.
  text->resize(size > 0 ? static_cast<size_t>(size) : 0);
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  if (in.bad() || in.gcount() != static_cast<std::streamsize>(text->size())) {
    *why = "cannot read " + key;
    return false;
  }
  return true;
}

bool Session::Parse(FileReport& report, const std::string& text, Json* doc) {
  // The last two arguments ask for exceptions, which carry the position of the error, and allow
  // comments in content files.
  try {
    *doc = Json::parse(text, nullptr, true, true);
    return true;
  } catch (const Json::exception& ex) {
    std::string what = ex.what();
    // Drops the library's tag in front: "[json.exception.parse_error.101] parse error at ..." is
    // shown from "parse error" on.
    if (size_t close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    report.Error({}, {}, "malformed JSON: " + what);
    return false;
  }
}

GameObject* Session::Prefab(std::string_view path, std::string* why, bool* reported) {
  *reported = false;
  std::string rel, key, text;
  *why = {};
  // A finished template is returned at once. One still being read is not in the cache yet, so a
  // loop gets past this line and is caught by Begin.
  if (auto r = NormalizeContentPath(path, why); !r.empty())
    if (GameObject* cached = cache.FindPrefab(DiskPath(r))) return cached;
  // A file that cannot be opened is not put among the failed ones, and `reported` stays false, so
  // the caller must pass `why` on.
  if (!Begin(path, &rel, &key, why) || !ReadText(key, &text, why)) return nullptr;
  // Marked while its contents are read, since that may lead to further files. If an exception
  // skips the pop, it also ends the session that owns this list.
  inProgress_.push_back(key);
  GameObject* root = nullptr;
  {
    // The block ends the report before the caller adds its own message, so the count of hidden
    // errors comes out right after this file's errors.
    FileReport report(ctx, key);
    Json doc;
    Document document(*this, report, true);
    if (Parse(report, text, &doc) && document.Read(doc)) {
      // Built at once, even if the file that asked for it is still being checked, so a good
      // template stays cached when that file turns out to be broken.
      document.Build(true);
      root = document.BuiltRoots().front();
    }
  }
  inProgress_.pop_back();
  if (!root) {
    failed_.insert(key);
    *why = "has errors (listed above)";
    *reported = true;
    return nullptr;
  }
  // Cached only when complete and free of errors, so whoever finds it may use it without checking.
  cache.AddPrefab(key, rel, root);
  return root;
}

Asset* Session::AssetAt(std::string_view path, std::string* why, bool* reported) {
  *reported = false;
  std::string rel, key, text;
  *why = {};
  // The cache comes first here too, so an asset already loaded is found even by a context without
  // an asset registry.
  if (auto r = NormalizeContentPath(path, why); !r.empty())
    if (Asset* cached = cache.FindAsset(DiskPath(r))) return cached;
  if (!Begin(path, &rel, &key, why)) return nullptr;
  if (!ctx.assets) {
    *why = "this loader takes no data assets";
    return nullptr;
  }
  if (!ReadText(key, &text, why)) return nullptr;
  inProgress_.push_back(key);
  std::unique_ptr<Asset> asset;
  {
    FileReport report(ctx, key);
    Json doc;
    if (Parse(report, text, &doc)) {
      // find is called on objects alone; for any other kind the end iterator is a filler, and the
      // next test reports the wrong shape.
      auto type = doc.is_object() ? doc.find("type") : doc.end();
      if (!doc.is_object()) {
        report.Error({}, {}, "expected {\"type\": ..., fields...}, got " + Describe(doc));
      } else if (type == doc.end() || !type->is_string()) {
        report.Error({}, "type", "needs a \"type\" naming the asset's class");
      } else if (!(asset = ctx.assets->Create(type->get_ref<const std::string&>()))) {
        const std::string& typeName = type->get_ref<const std::string&>();
        report.Error({}, typeName, "unknown asset type" + Suggest(typeName, ctx.assets->Names()));
      } else {
        // An asset belongs to no object. The empty path needs a name of its own because Env keeps
        // a reference to it.
        std::string noObject;
        // Scene paths are refused in assets, so there is no list to note them in; references to
        // prefabs and other assets are loaded on the spot.
        FieldReader::Env env{*this, report, noObject, false, nullptr};
        FieldReader reader(env, doc, type->get<std::string>(), kAssetKeys);
        asset->Fields(reader);
        reader.Finish();
      }
    }
    // An asset with any error is dropped whole, so half-filled ones never reach the cache.
    if (report.failed()) asset.reset();
  }
  inProgress_.pop_back();
  if (!asset) {
    failed_.insert(key);
    *why = "has errors (listed above)";
    *reported = true;
    return nullptr;
  }
  return cache.AddAsset(key, rel, std::move(asset));
}

bool Session::SceneFile(std::string_view path, std::vector<GameObject*>& roots) {
  std::string rel, key, text, why;
  if (!Begin(path, &rel, &key, &why) || !ReadText(key, &text, &why)) {
    // If the path itself was refused there is no key, so the message shows the path as it was
    // asked for.
    FileReport report(ctx, rel.empty() ? std::string(path) : key);
    report.Error({}, {}, why);
    return false;
  }
  inProgress_.push_back(key);
  FileReport report(ctx, key);
  Json doc;
  // Declared after `doc` and so destroyed before it; its overrides point into that JSON.
  Document document(*this, report, false);
  bool ok = Parse(report, text, &doc) && document.Read(doc);
  if (ok) {
    try {
      document.Build(false);
    } catch (...) {
      // Removes the roots made so far, so a failed build leaves no half a scene behind. The
      // exception goes on to LoadScene, which reports it.
      for (GameObject* root : document.BuiltRoots()) Engine::Current().Destroy(root);
      throw;
    }
    roots = document.BuiltRoots();
  }
  inProgress_.pop_back();
  return ok;
}

void ReportInternal(LoadContext& ctx, std::string_view path, const char* what) {
  std::string line = std::string(path) + ": internal error while loading: " + what;
  // Writes straight to the log and the list, outside the limit per file, as no FileReport is at
  // hand once an exception has come this far.
  LogError(line);
  ctx.errors.push_back(std::move(line));
}

// Keeps new objects inactive while a load builds them.
class SuppressActivation {
 public:
  // Remembers the earlier setting instead of assuming it was off, so that one load running inside
  // another does not end the outer one's suppression.
  SuppressActivation() : engine_(Engine::Current()), previous_(engine_.suppressActivation()) {
    engine_.SetSuppressActivation(true);
  }
  // Runs on every way out of the scope, exceptions included.
  ~SuppressActivation() { engine_.SetSuppressActivation(previous_); }
  bool previous() const { return previous_; }

 private:
  Engine& engine_;
  bool previous_;
};

}  // namespace

std::string NormalizeContentPath(std::string_view path, std::string* why) {
  // An empty string stands for refusal, which is unambiguous because an accepted path always names
  // something.
  auto refuse = [&](std::string what) {
    if (why) *why = std::move(what);
    return std::string();
  };
  if (path.empty()) return refuse("empty content path");
  // The second test catches a drive letter, as in "C:/pools/coin.json".
  if (path.front() == '/' || (path.size() > 1 && path[1] == ':'))
    return refuse("absolute path " + Quoted(path) + " (content paths are relative to the content root)");
  if (path.find('\\') != std::string_view::npos) return refuse("use '/' in content path " + Quoted(path));
  std::string out;
  for (std::string_view part : Split(path, '/')) {
    // Repeated slashes and "." are dropped: "pools//./coin.json" becomes "pools/coin.json", so
    // both spellings share one cache entry.
    if (part.empty() || part == ".") continue;
    // Refused even where the path would stay inside the root, as in "a/../b.json", since nothing
    // here works out where it leads.
    if (part == "..") return refuse("content path " + Quoted(path) + " leaves the content root with \"..\"");
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) return refuse("content path " + Quoted(path) + " names no file");
  return out;
}

bool LoadScene(const std::string& file, Scene& scene, LoadContext& ctx) {
  Engine& e = Engine::Current();
  // New objects go into the engine's active scene, so any other scene is refused before the file
  // is opened.
  if (&scene != &e.ActiveScene()) {
    ReportInternal(ctx, file, "scenes are built into the active scene only");
    return false;
  }
  std::vector<GameObject*> roots;
  bool ok = false;
  bool activateAfter = false;
  {
    // The inner block ends the suppression before the roots are activated below.
    SuppressActivation suppress;
    // If activation was already held back by an outer caller, the roots are left as they are and
    // activating them is up to that caller.
    activateAfter = !suppress.previous();
    try {
      Session session(ctx);
      ok = session.SceneFile(file, roots);
    } catch (const std::exception& ex) {
      // Exceptions end here as a reported error and a false result, so callers need to handle one
      // kind of failure.
      ReportInternal(ctx, file, ex.what());
      ok = false;
    } catch (...) {
      ReportInternal(ctx, file, "unknown exception");
      ok = false;
    }
  }
  // Activation waits until all objects, components and references of the file are in place, so no
  // component starts with a neighbour missing.
  if (ok && activateAfter)
    for (GameObject* root : roots) e.ActivateTree(*root);
  return ok;
}

SceneInfo SceneFromFile(std::string name, std::string file, LoadContext& ctx) {
  // The file name is moved into the function, but the context is held by reference, so it must
  // outlive the returned SceneInfo.
  return SceneInfo{std::move(name),
                   [file = std::move(file), &ctx](Scene& scene) { return LoadScene(file, scene, ctx); }};
}

GameObject* LoadPrefab(const std::string& path, LoadContext& ctx) {
  // Held for the whole call; unlike LoadScene nothing is activated afterwards, since the result is
  // a template.
  SuppressActivation suppress;
  try {
    Session session(ctx);
    std::string why;
    bool reported = false;
    GameObject* root = session.Prefab(path, &why, &reported);
    // When the prefab's own file has listed its errors, nothing is added. Otherwise the reason,
    // such as a missing file, is known only here and is reported under the path asked for.
    if (!root && !reported) FileReport(ctx, path).Error({}, {}, why);
    return root;
  } catch (const std::exception& ex) {
    ReportInternal(ctx, path, ex.what());
  } catch (...) {
    ReportInternal(ctx, path, "unknown exception");
  }
  return nullptr;
}

Asset* LoadAsset(const std::string& path, LoadContext& ctx, const RefType& type) {
  try {
    Session session(ctx);
    std::string why;
    bool reported = false;
    Asset* asset = session.AssetAt(path, &why, &reported);
    if (!asset) {
      if (!reported) FileReport(ctx, path).Error({}, {}, why);
      return nullptr;
    }
    // The check applies to cached assets too, so asking for the same path with another type can
    // fail while the asset stays loaded.
    if (!type.accepts(asset)) {
      FileReport(ctx, path).Error({}, {}, std::string("is a ") + asset->TypeName() + ", not a " + type.name);
      return nullptr;
    }
    return asset;
  } catch (const std::exception& ex) {
    ReportInternal(ctx, path, ex.what());
  } catch (...) {
    ReportInternal(ctx, path, "unknown exception");
  }
  return nullptr;
}

}  // namespace engine
