// Hostile content: files built to crash, stall or slip past the loader. Each is refused with
// exactly one line naming the file and the place, and builds nothing. A stall shows as the
// ctest timeout of this suite (see CMakeLists.txt), never as a timed assertion.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"

namespace {
// Two names are enough for the case with an overlong enum value, whose expected message lists
// both.
enum class HullKind { Small, Large };
}  // namespace
// The names go in the order of the enumerators. They are what a file writes for the field and what
// the error line offers as choices.
ENGINE_ENUM_NAMES(HullKind, "Small", "Large");

namespace engine {
namespace {

namespace fs = std::filesystem;

// The target of most cases: an integer, a float, an enum, a list and an object reference, so each
// kind of bad value has a field to land in.
class Hull : public Component {
  ENGINE_COMPONENT(Hull)

 public:
  int count = 0;
  float speed = 1;
  HullKind kind = HullKind::Small;
  std::vector<float> values;
  Ref<GameObject> target;
  // These strings are the keys in the JSON, and they return in the error lines as "Hull.count" or
  // "Hull.kind". Renaming one means changing the cases too.
  void Fields(FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("kind", kind);
    v("values", values);
    v("target", target);
  }
};

// A manager the game needs one of.
class Harbourmaster : public Component {
  ENGINE_COMPONENT(Harbourmaster)

 public:
  // Marks the type as limited to one per file. The cases below show that the count includes
  // components inside prefab instances.
  static constexpr bool kOnePerFile = true;
};

// Reserves the full length first, since the cases repeat a bracket 100,000 times.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// { "objects": [ <objects> ] }
std::string Scene(const std::string& objects) {
  // The text is pasted in as it stands, so several objects must already be separated by commas.
  // Broken text is passed on, which the malformed cases use.
  return R"({ "objects": [ )" + objects + " ] }";
}

// One object "Ship" holding one component of `type` with `fields`.
std::string ShipWith(const std::string& type, const std::string& fields) {
  // The type is not escaped. The comma is added only when there are fields, so an empty string
  // still gives valid JSON.
  return Scene(R"({ "name": "Ship", "components": [ { "type": ")" + type + "\"" +
               (fields.empty() ? "" : ", " + fields) + " } ] }");
}

// `element` n times, comma-separated.
std::string Items(const std::string& element, size_t n) {
  // The comma goes before every element but the first, so there is no trailing one, and zero
  // elements give an empty string.
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + element;
  return out;
}

std::string List(const std::string& element, size_t n) {
  return "[" + Items(element, n) + "]";
}

// One refused load: the files to write and the two pieces of the error line that must match. The
// line's start is compared exactly, the rest by a search, so wording between them is free.
struct HostileCase {
  const char* name;
  // Pairs of a path relative to the root and the file's text. Cases with prefabs list those files
  // here as well.
  std::vector<std::pair<std::string, std::string>> files;  // the scene is scenes/bad.json
  // The one line, after "<root>/scenes/bad.json: ", starts with `place` and contains `what`.
  std::string place;
  std::string what;
};

std::vector<HostileCase> HostileCases() {
  const std::string deep = [] {
    // 5,000 objects, each the only child of the one before.
    std::string open, close;
    // Opening and closing text grow together, so the brackets balance and the file is valid JSON.
    // It must be refused for its depth, not for its syntax.
    for (int i = 0; i < 5000; ++i) {
      open += R"({ "name": "n", "children": [ )";
      close += " ] }";
    }
    return Scene(open + R"({ "name": "leaf" })" + close);
  }();
  // 3 times 2^20 is 3,145,728 characters, the count the expected messages give. Those messages
  // show only the beginning of the name.
  const std::string longName(3 << 20, 'A');
  // The manager sits on a child of the prefab's top object, so finding it takes a walk through the
  // whole prefab. An instance named "Branch" is reported as "Branch/Desk": its own name replaces
  // "Office".
  const std::string prefabWithManager =
      R"({ "objects": [ { "name": "Office", "children": [ { "name": "Desk",
          "components": [ { "type": "Harbourmaster" } ] } ] } ] })";
  // Most cases break one limit and stay inside the others. A fleet prefab has 60,000 children,
  // below the 65,536 allowed, and counts 60,001 objects; 17 instances make 1,020,017, still under
  // 1,048,576, and the 18th passes it. The number cases differ in where they fail: 1e39 fits a
  // double but not a float, so the field refuses it, while -1e400 does not fit a double and the
  // parser stops first. 1099511627776 is 2^40, too large for a 32-bit int.
  return {
      {"DeepNesting",
       {{"scenes/bad.json", deep}},
       "n/n/n/n/",
       "children: objects nest deeper than 256 levels"},
      {"DeepArrayInAField",
       {{"scenes/bad.json", ShipWith("Hull", R"("speed": )" + Repeat("[", 100000) + Repeat("]", 100000))}},
       "Ship: Hull.speed: ",
       "expected a number, got an array of 1"},
      {"LongTypeName",
       {{"scenes/bad.json", ShipWith(longName, "")}},
       "Ship: AAAA",
       "(3145728 characters): unknown component type"},
      {"LongEnumName",
       {{"scenes/bad.json", ShipWith("Hull", R"("kind": ")" + longName + "\"")}},
       "Ship: Hull.kind: unknown enum name \"AAAA",
       "... (3145728 characters); expected one of Small, Large"},
      {"HundredThousandChildren",
       {{"scenes/bad.json", Scene(R"({ "name": "Ship", "children": )" + List("{}", 100000) + " }")}},
       "Ship: children: ",
       "100000 children; an object holds at most 65536"},
      {"HundredThousandComponents",
       {{"scenes/bad.json",
         Scene(R"({ "name": "Ship", "components": )" + List(R"({ "type": "Hull" })", 100000) + " }")}},
       "Ship: components: ",
       "100000 components; an object holds at most 64"},
      {"HundredThousandRoots",
       {{"scenes/bad.json", Scene(Items("{}", 100000))}},
       "objects: ",
       "100000 objects at the top; a file holds at most 65536 there"},
      {"PrefabInstancesPastTheObjectBound",
       {{"prefabs/fleet.json",
         R"({ "objects": [ { "name": "Fleet", "children": )" + List("{}", 60000) + " } ] }"},
        {"scenes/bad.json", Scene(Items(R"({ "name": "F", "prefab": "prefabs/fleet.json" })", 18))}},
       "F: the file",
       "the file holds more than 1048576 objects (a prefab instance counts all of its prefab's)"},
      {"HundredThousandListElements",
       {{"scenes/bad.json", ShipWith("Hull", R"("values": )" + List("1", 100000))}},
       "Ship: Hull.values: ",
       "100000 elements; a list holds at most 8192"},
      {"LongObjectName",
       {{"scenes/bad.json", Scene(R"({ "name": ")" + std::string(300, 'x') + "\" }")}},
       "objects[0]: name: ",
       "names are at most 256 characters, got 300"},
      {"DuplicateKeys",
       {{"scenes/bad.json", ShipWith("Hull", R"("count": 1, "speed": 2, "count": 3)")}},
       "objects[0].components[0]: count: ",
       "the key appears twice in one object"},
      {"DuplicateSiblingNames",
       {{"scenes/bad.json", Scene(R"({ "name": "Ship", "children": [ { "name": "Mast" }, { "name": "Mast" } ],
                   "components": [ { "type": "Hull", "target": "Ship/Mast" } ] })")}},
       "Ship: Hull.target: ",
       "the path \"Ship/Mast\" names 2 objects"},
      {"SecondSingleton",
       {{"scenes/bad.json", Scene(R"({ "name": "Quay", "components": [ { "type": "Harbourmaster" } ] },
                                    { "name": "Pier", "children": [ { "name": "Hut",
                                      "components": [ { "type": "Harbourmaster" } ] } ] })")}},
       "Pier/Hut: Harbourmaster: ",
       "a second Harbourmaster in one file (one per file; the first is on \"Quay\")"},
      {"SecondSingletonInsideAPrefab",
       {{"prefabs/office.json", prefabWithManager},
        {"scenes/bad.json", Scene(R"({ "name": "Quay", "components": [ { "type": "Harbourmaster" } ] },
                                    { "name": "Branch", "prefab": "prefabs/office.json" })")}},
       "Branch/Desk: Harbourmaster: ",
       "the first is on \"Quay\""},
      {"ColliderSize1e30",
       {{"scenes/bad.json", ShipWith("BoxCollider", R"("size": [1e30, 1, 1])")}},
       "Ship: BoxCollider.size: ",
       "each side must be from 0 to 10000, got [1e+30, 1, 1]"},
      {"MeshSize1e30",
       {{"scenes/bad.json",
         ShipWith("MeshRenderer", R"("mesh": { "shape": "Cube", "size": [1, 1e30, 1] })")}},
       "Ship: MeshRenderer.mesh.size: ",
       "each side must be from 0 to 10000, got [1, 1e+30, 1]"},
      {"MeshSegmentsZero",
       {{"scenes/bad.json", ShipWith("MeshRenderer", R"("mesh": { "shape": "Cylinder", "segments": 0 })")}},
       "Ship: MeshRenderer.mesh.segments: ",
       "must be from 1 to 256, got 0"},
      {"NegativeParticleDuration",
       {{"scenes/bad.json", ShipWith("ParticleSystem", R"("duration": -1)")}},
       "Ship: ParticleSystem.duration: ",
       "must be from 0 to 3600, got -1"},
      {"NegativeParticleCount",
       {{"scenes/bad.json", ShipWith("ParticleSystem", R"("maxParticles": -5)")}},
       "Ship: ParticleSystem.maxParticles: ",
       "must be from 0 to 100000, got -5"},
      {"NegativeCameraBlend",
       {{"scenes/bad.json",
         ShipWith("CameraBrainSettings", R"("customBlends": [ {}, { "blend": { "time": -2 } } ])")}},
       "Ship: CameraBrainSettings.customBlends[1].blend.time: ",
       "must be from 0 to 3600, got -2"},
      {"IntGiven2To40",
       {{"scenes/bad.json", ShipWith("Hull", R"("count": 1099511627776)")}},
       "Ship: Hull.count: ",
       "integer out of range: 1099511627776"},
      {"IntGiven1e30",
       {{"scenes/bad.json", ShipWith("Hull", R"("count": 1e30)")}},
       "Ship: Hull.count: ",
       "expected an integer, got 1e+30"},
      {"NumberPastDouble",
       {{"scenes/bad.json", ShipWith("Hull", R"("speed": -1e400)")}},
       "malformed JSON: ",
       "number overflow parsing '-1e400'"},
      {"NotANumber",
       {{"scenes/bad.json", ShipWith("Hull", R"("speed": NaN)")}},
       "malformed JSON: ",
       "line 1, column"},
      {"FloatPastItsType",
       {{"scenes/bad.json", ShipWith("Hull", R"("speed": 1e39)")}},
       "Ship: Hull.speed: ",
       "number out of range: 1e+39"},
  };
}

// GoogleTest finds this overload by the argument's type and uses it to print the parameter. The
// name alone identifies the case, whose files can be megabytes long.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

std::string MakeTempRoot() {
  std::string dir =
      (fs::temp_directory_path() / ("broadside_hostile_" + std::to_string(getpid()) + "_XXXXXX")).string();
  // mkdtemp replaces the six X's in place and creates the folder, so it needs the string's own
  // writable buffer. On failure the result is empty, which callers must check before writing
  // files.
  if (!mkdtemp(dir.data())) return {};
  return dir;
}

// Each case gets a new engine, registry and root folder. The context is built from the root and
// the registry, so it must stay declared after both: members are constructed in the order of
// declaration, not of the initialiser list.
class DataHostileTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  DataHostileTest() : root_(MakeTempRoot()), ctx_(root_, components_) {
    RegisterEngineComponents(components_);
    components_.Register<Hull>();
    components_.Register<Harbourmaster>();
  }
  ~DataHostileTest() override {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters in a destructor.
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(root_) / rel;
    // The path may name a folder that does not exist yet, such as prefabs, and opening a stream
    // does not create one.
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a load reads it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  bool Load(const std::string& rel) { return LoadScene(rel, engine_.ActiveScene(), ctx_); }

  Engine engine_;
  LogCapture log_;
  ComponentRegistry components_;
  std::string root_;
  LoadContext ctx_;
};

TEST_P(DataHostileTest, DataHostileFileIsRefusedWithOneLineAndBuildsNothing) {
  const HostileCase& c = GetParam();
  // Without a folder the paths below would start at the file system's root, so the test stops
  // here.
  ASSERT_FALSE(root_.empty());
  for (const auto& [path, text] : c.files) Write(path, text);
  EXPECT_FALSE(Load("scenes/bad.json"));

  const std::string head = root_ + "/scenes/bad.json: ";
  // Asserted because the next line takes the first entry. Messages are cut to 600 characters so
  // that a failure does not print megabytes.
  ASSERT_EQ(ctx_.errors.size(), 1u) << (ctx_.errors.empty() ? "" : ctx_.errors[0].substr(0, 600));
  const std::string& line = ctx_.errors[0];
  // rfind with position 0 looks only at the start of the line, so this is a prefix test.
  EXPECT_EQ(line.rfind(head + c.place, 0), 0u) << line.substr(0, 600);
  EXPECT_NE(line.find(c.what), std::string::npos) << line.substr(0, 600);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Names of 3 MB go into some of these files. The bound proves that the message shortens what it
  // quotes.
  EXPECT_LT(line.size(), head.size() + 1000) << "a refusal stays one readable line";
  // The log must hold the same single refusal, with no second report of it.
  EXPECT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(engine_.ActiveScene().rootCount(), 0);

  // The same context still loads a sound file.
  Write("scenes/ok.json", Scene(R"({ "name": "Ok", "components": [ { "type": "Harbourmaster" } ] })"));
  // This file has a Harbourmaster too, so the one-per-file count of a refused load must not carry
  // over to the next one.
  EXPECT_TRUE(Load("scenes/ok.json")) << ctx_.errors.back();
  EXPECT_EQ(engine_.ActiveScene().rootCount(), 1);
}

// GoogleTest builds each test's name from the case name, so these must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DataHostile, DataHostileTest, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& p) {
                           return std::string(p.param.name);
                         });

// Bounds are limits, not near misses: a file right at them loads.
TEST(DataHostileLimits, DataHostileFileAtTheBoundsLoads) {
  Engine engine;
  ComponentRegistry components;
  RegisterEngineComponents(components);
  components.Register<Hull>();
  std::string root = MakeTempRoot();
  ASSERT_FALSE(root.empty());
  LoadContext ctx(root, components);
  std::string open, close;
  // Starting at 1 makes one wrapper fewer than the bound, and the empty object in the middle is
  // the last level: 255 wrappers and 1 object for a bound of 256.
  for (int i = 1; i < LoadLimits::kMaxDepth; ++i) {
    open += R"({ "name": "n", "children": [ )";
    close += " ] }";
  }
  std::string deep = open + "{}" + close;
  std::string wide = R"({ "name": "Wide", "children": )" + List("{}", LoadLimits::kMaxChildren) + " }";
  std::string ship = R"({ "name": "Ship", "components": [ { "type": "Hull", "values": )" +
                     List("1", LoadLimits::kMaxListLength) + " } ] }";
  fs::create_directories(fs::path(root) / "scenes");
  // All three limits are met in one file, as three top objects: the deep chain, the wide parent
  // and the ship with the full list.
  std::ofstream(fs::path(root) / "scenes/edge.json") << Scene(deep + ", " + wide + ", " + ship);
  EXPECT_TRUE(LoadScene("scenes/edge.json", engine.ActiveScene(), ctx))
      << (ctx.errors.empty() ? "" : ctx.errors[0].substr(0, 600));
  EXPECT_EQ(engine.ActiveScene().rootCount(), 3);
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Prefabs nested as many files deep as the loader allows build and go again; the tree they build is
// held to the depth a single file may have, so prefabs inside prefabs cannot stack thousands of
// levels (the engine's walks of a tree run on the machine stack).
TEST(DataHostileLimits, DataHostilePrefabsNestedToTheBoundBuildAndGo) {
  Engine engine;
  ComponentRegistry components;
  RegisterEngineComponents(components);
  std::string root = MakeTempRoot();
  ASSERT_FALSE(root.empty());
  LoadContext ctx(root, components);
  fs::create_directories(fs::path(root) / "prefabs");
  fs::create_directories(fs::path(root) / "scenes");
  // The scene and the prefabs it opens are all being read at once: 1 + kMaxPrefabDepth - 1 files.
  const int prefabs = static_cast<int>(LoadLimits::kMaxPrefabDepth) - 1;
  // Writes a prefab that is `levels` deep counting `inner` as the last level, so it adds levels -
  // 1 wrappers of its own.
  auto writePrefab = [&](int p, int levels, const std::string& inner) {
    std::string open, close;
    for (int i = 1; i < levels; ++i) {
      open += R"({ "name": "n", "children": [ )";
      close += " ] }";
    }
    std::ofstream(fs::path(root) / "prefabs" / ("p" + std::to_string(p) + ".json"))
        << Scene(open + inner + close);
  };
  // Each file adds `levels - 1` levels; together with the scene's top object they fill the bound.
  const int levels = LoadLimits::kMaxDepth / prefabs;
  // Each prefab but the last holds an instance of the next one at its bottom. The last is written
  // separately, since the two halves of the test need different endings for it.
  for (int p = 0; p + 1 < prefabs; ++p)
    writePrefab(p, levels, R"({ "prefab": "prefabs/p)" + std::to_string(p + 1) + R"(.json" })");
  std::ofstream(fs::path(root) / "scenes/deep.json")
      << Scene(R"({ "name": "Top", "prefab": "prefabs/p0.json" })");

  // One file more is refused, and nothing is built.
  writePrefab(prefabs - 1, levels, R"({ "prefab": "prefabs/last.json" })");
  // Scene, 15 prefabs and this file make 17 open at once, one past the bound.
  std::ofstream(fs::path(root) / "prefabs/last.json") << Scene("{}");
  EXPECT_FALSE(LoadScene("scenes/deep.json", engine.ActiveScene(), ctx));
  ASSERT_FALSE(ctx.errors.empty());
  EXPECT_NE(ctx.errors[0].find("prefabs/last.json\": prefabs nest more than 16 files deep"),
            std::string::npos)
      << ctx.errors[0].substr(0, 600);
  EXPECT_EQ(engine.ActiveScene().rootCount(), 0);

  // The last prefab now ends in a plain object, which brings the chain back to 16 files.
  writePrefab(prefabs - 1, levels, "{}");
  // The context collects errors across loads, so the old ones are dropped before the next result
  // is judged.
  ctx.errors.clear();
  ASSERT_TRUE(LoadScene("scenes/deep.json", engine.ActiveScene(), ctx))
      << (ctx.errors.empty() ? "" : ctx.errors[0].substr(0, 600));
  ASSERT_EQ(engine.ActiveScene().rootCount(), 1);
  GameObject* top = engine.ActiveScene().GetRootGameObjects()[0];
  int depth = 1;
  // Each object in this tree has at most one child, so following the first child visits every
  // level.
  for (Transform* t = &top->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
  // An instance stands in the place of its prefab's top object and adds no level. With a bound of
  // 256, levels is 256 / 15 = 17, and the depth is 15 * 16 + 1 = 241.
  EXPECT_EQ(depth, prefabs * (levels - 1) + 1);  // each file's wrappers, and the last one's empty object
  EXPECT_LE(depth, LoadLimits::kMaxDepth);
  engine.Destroy(top);
  // Destroyed objects are gone after the next frame, so the count is read only after a step.
  engine.Step(1.0 / 64);
  EXPECT_EQ(engine.ActiveScene().rootCount(), 0);

  // Two prefabs each nearly as deep as a file may be would build past the bound together: the
  // instance is refused with a line naming it (the files that hold it then say they have errors),
  // and nothing is built.
  // (New files: the loader keeps the prefabs it has read for the rest of the load context.)
  writePrefab(100, LoadLimits::kMaxDepth - 10, R"({ "prefab": "prefabs/p101.json" })");
  // With a bound of 256 each file is 246 levels deep and passes alone. Together they would make
  // 245 + 246 = 491.
  writePrefab(101, LoadLimits::kMaxDepth - 10, "{}");
  std::ofstream(fs::path(root) / "scenes/twice.json")
      << Scene(R"({ "name": "Top", "prefab": "prefabs/p100.json" })");
  ctx.errors.clear();
  EXPECT_FALSE(LoadScene("scenes/twice.json", engine.ActiveScene(), ctx));
  ASSERT_FALSE(ctx.errors.empty());
  // The first error must be the one about depth. Lines from the enclosing files may follow it, so
  // their number is not checked.
  EXPECT_NE(ctx.errors[0].find("would nest deeper than 256 levels here"), std::string::npos)
      << ctx.errors[0].substr(0, 600);
  EXPECT_EQ(engine.ActiveScene().rootCount(), 0);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace engine
