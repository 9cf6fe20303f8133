/*
 * Writes a generated stage of 2,000 objects to a temporary directory, then times loading it and,
 * separately, parsing the same text. Both benchmarks take the scene from one function-local
 * static, so it is generated on first use and its directory is removed at program exit. Three
 * small component types give the loader numbers, vectors, an enum, a colour, text and references
 * to fill. Their registration has to precede the load, which finds them through the registry held
 * by the load context.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"

namespace {
enum class SwayMode { Still, Bob, Roll };
}  // namespace
// The strings stand in enumerator order; the generated roots write their mode as "Bob".
ENGINE_ENUM_NAMES(SwayMode, "Still", "Bob", "Roll");

namespace {

namespace fs = std::filesystem;

class Sway : public engine::Component {
  ENGINE_COMPONENT(Sway)

 public:
  float speed = 1;
  engine::Vec3 axis{0, 1, 0};
  SwayMode mode = SwayMode::Still;
  // The strings passed to the visitor are the keys the generated JSON uses, so renaming one here
  // means renaming it in GeneratedScene too.
  void Fields(engine::FieldVisitor& v) override {
    v("speed", speed);
    v("axis", axis);
    v("mode", mode);
  }
};

class Paint : public engine::Component {
  ENGINE_COMPONENT(Paint)

 public:
  engine::Color colour;
  std::string label;
  int layerOrder = 0;
  void Fields(engine::FieldVisitor& v) override {
    v("colour", colour);
    v("label", label);
    v("layerOrder", layerOrder);
  }
};

class Follow : public engine::Component {
  ENGINE_COMPONENT(Follow)

 public:
  engine::Ref<engine::Transform> target;
  engine::Ref<Sway> leader;
  engine::Vec3 offset{0, 0, 0};
  void Fields(engine::FieldVisitor& v) override {
    v("target", target);
    v("leader", leader);
    v("offset", offset);
  }
};

constexpr int kRoots = 200;
constexpr int kChildrenPerRoot = 9;  // 200 × (1 + 9) = 2,000 objects

// A stage-sized file: every object with a transform and two or three components,
// every child referencing a sibling's transform and its root's component by path.
struct GeneratedScene {
  GeneratedScene() {
    // mkdtemp overwrites the six X characters in place, so the path is built as a mutable string.
    dir = (fs::temp_directory_path() / "scene_load_bench_XXXXXX").string();
    if (!mkdtemp(dir.data())) {
      // An empty dir marks the failure: the load benchmark tests for it and the destructor then
      // removes nothing.
      dir.clear();
      return;
    }
    nlohmann::json objects = nlohmann::json::array();
    for (int r = 0; r < kRoots; ++r) {
      std::string rootName = "Block" + std::to_string(r);
      nlohmann::json children = nlohmann::json::array();
      for (int c = 0; c < kChildrenPerRoot; ++c) {
        // The modulo closes the ring: Piece0 points at Piece1, which comes later in the file, and
        // Piece8 at (8 + 1) % 9 = Piece0.
        std::string sibling = rootName + "/Piece" + std::to_string((c + 1) % kChildrenPerRoot);
        children.push_back(
            {{"name", "Piece" + std::to_string(c)},
             {"position", {c * 0.5, 0.25, -c * 0.5}},
             {"rotation", {0, c * 40, 0}},
             {"components",
              {{{"type", "Paint"}, {"colour", "#20A0FF"}, {"label", "piece"}, {"layerOrder", c}},
               {{"type", "Follow"}, {"target", sibling}, {"leader", rootName}, {"offset", {0, 1, 0}}}}}});
      }
      // For r = 10 this gives position (20, 0, 5), layer 2 and speed 0.6. The roots write colour
      // as an array and the children as a hex string, so both spellings are loaded.
      objects.push_back(
          {{"name", rootName},
           {"position", {r * 2.0, 0, r * 0.5}},
           {"rotation", {0, r % 360, 0}},
           {"scale", {1, 1, 1}},
           {"layer", r % 8},
           {"components",
            {{{"type", "Sway"}, {"speed", 0.5 + r * 0.01}, {"axis", {0, 1, 0}}, {"mode", "Bob"}},
             {{"type", "Paint"}, {"colour", {0.2, 0.6, 1.0, 1.0}}, {"label", rootName}}}},
           {"children", std::move(children)}});
    }
    text = nlohmann::json{{"objects", std::move(objects)}}.dump(2);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a load opens it.
    std::ofstream(fs::path(dir) / "stage.json", std::ios::binary) << text;
    components.Register<Sway>();
    components.Register<Paint>();
    components.Register<Follow>();
  }
  ~GeneratedScene() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  std::string dir;
  std::string text;
  engine::ComponentRegistry components;
};

GeneratedScene& Stage() {
  static GeneratedScene scene;
  return scene;
}

// Read, check and build the whole file into a fresh engine, then activate it.
void BM_SceneLoad2000Objects(benchmark::State& state) {
  GeneratedScene& scene = Stage();
  if (scene.dir.empty()) {
    state.SkipWithError("cannot make a temp dir");
    return;
  }
  engine::LoadContext ctx(scene.dir, scene.components);
  for (auto _ : state) {
    // Creating the engine and, below, destroying it with its objects are kept off the clock, so
    // only LoadScene is timed.
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>();
    state.ResumeTiming();
    bool ok = engine::LoadScene("stage.json", e->ActiveScene(), ctx);
    state.PauseTiming();
    // The count must be exactly 200 * (1 + 9) = 2,000, so a partial load is reported as an error
    // too.
    if (!ok || e->ObjectCount() != kRoots * (1 + kChildrenPerRoot))
      state.SkipWithError("the scene did not load");
    e.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = kRoots * (1 + kChildrenPerRoot);
  state.counters["file_kB"] = static_cast<double>(scene.text.size()) / 1024.0;
}
BENCHMARK(BM_SceneLoad2000Objects)->Unit(benchmark::kMillisecond);

// The JSON parse alone, for how much of a load is the parser's.
void BM_SceneJsonParseOnly2000Objects(benchmark::State& state) {
  GeneratedScene& scene = Stage();
  for (auto _ : state) {
    // The arguments after the text mean no callback, no exceptions and comments accepted; a syntax
    // error would give a discarded value.
    nlohmann::json doc = nlohmann::json::parse(scene.text, nullptr, false, true);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_SceneJsonParseOnly2000Objects)->Unit(benchmark::kMillisecond);

}  // namespace
