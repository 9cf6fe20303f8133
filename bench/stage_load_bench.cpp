// Loading the shipped stage scene file, as a scene change does.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/GameSetup.h"

namespace {

void BM_LoadStageScene(benchmark::State& state) {
  engine::Engine e;
  engine::MemoryStore store;
  // Prefs holds a pointer to this local store, so it is unbound at the end, before the store goes
  // out of scope.
  engine::Prefs::Bind(&store);
  engine::ComponentRegistry components;
  engine::AssetRegistry assets;
  engine::RegisterEngineComponents(components);
  game::RegisterGameComponents(components);
  engine::RegisterEngineAssets(assets);
  game::RegisterGameAssets(assets);
  engine::LoadContext ctx(game::ContentDir({}), components, &assets);
  // The list has a single entry, which is why the loop loads index 0.
  e.SetSceneList({engine::SceneFromFile("Stage1", "scenes/stage1.json", ctx)});
  for (auto _ : state) {
    // One engine serves all iterations, so from the second pass on a load starts with the previous
    // pass's scene in place.
    if (!e.LoadSceneNow(0)) state.SkipWithError("the stage scene did not load");
  }
  state.counters["objects"] = static_cast<double>(e.ObjectCount());
  engine::Prefs::Bind(nullptr);
}
BENCHMARK(BM_LoadStageScene)->Unit(benchmark::kMicrosecond);

}  // namespace
