#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/SqliteStore.h"

namespace {

// One frame's save: 20 keys changed since the last frame, committed as one transaction.
void BM_StoreSaveTwentyChangedKeys(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "store_bench_XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("cannot make a temp dir");
    return;
  }
  {
    auto store = engine::SqliteStore::Open((fs::path(dir) / "prefs.db").string());
    if (!store->Persistent()) state.SkipWithError("the store fell back to memory");
    // A realistic file: a few hundred settings beside the ones that change every frame.
    for (int i = 0; i < 300; ++i)
      store->SetString("setting" + std::to_string(i), "value" + std::to_string(i));
    store->Save();

    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) keys.push_back("stat" + std::to_string(i));
    int tick = 0;
    for (auto _ : state) {
      ++tick;
      for (int i = 0; i < 10; ++i) store->SetInt(keys[i], tick + i);
      for (int i = 10; i < 20; ++i) store->SetFloat(keys[i], static_cast<float>(tick) * 0.5f + i);
      store->Save();
    }
    if (store->Dirty()) state.SkipWithError("save failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StoreSaveTwentyChangedKeys)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The save of a frame in which a batch of doubloons leaves for an upgrade pad: the lowered count and
// the pad's amount owed, committed together (about ten times a second while the captain pays).
void BM_StoreSavePurchaseBatch(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "store_bench_XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("cannot make a temp dir");
    return;
  }
  {
    auto store = engine::SqliteStore::Open((fs::path(dir) / "prefs.db").string());
    if (!store->Persistent()) state.SkipWithError("the store fell back to memory");
    for (int i = 0; i < 300; ++i)
      store->SetString("setting" + std::to_string(i), "value" + std::to_string(i));
    store->SetInt("Sloop_FishingSpot_currentLevel", 0);
    store->Save();
    int count = 1 << 30;
    for (auto _ : state) {
      count -= 3;
      store->SetInt("n_Doubloon_count", count);
      store->SetInt("Sloop_FishingSpot_currentLevel", 0);  // unchanged, as on most batches
      store->SetInt("Sloop_FishingSpot_resourceNeeded", count % 1000 + 1);
      store->Save();
    }
    if (store->Dirty()) state.SkipWithError("save failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StoreSavePurchaseBatch)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
