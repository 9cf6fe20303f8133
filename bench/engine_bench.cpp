// Frame costs of the engine core: Update dispatch, a full frame of a crowd of objects,
// destroying many objects at once (one frame, and the engine's teardown) and taking many
// children away from a parent that stays.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace {

class Spinner : public engine::Component {
  ENGINE_COMPONENT(Spinner)
 public:
  float angle = 0;
  void Update() override { angle += 1.0f; }
};

class Idle : public engine::Component {
  ENGINE_COMPONENT(Idle)
};

// Update dispatched to N components (and N idle ones that never opt in).
void BM_UpdateDispatch(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* g = engine::GameObject::Create("S");
    g->AddComponent<Spinner>();
    g->AddComponent<Idle>();
  }
  e.Step(1.0 / 64.0);
  for (auto _ : state) e.Step(1.0 / 64.0);
  state.SetItemsProcessed(state.iterations() * n);
  // Seconds per component per frame (shown as e.g. "2n" for 2 ns).
  state.counters["per_component"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Deactivating and reactivating a pooled-object-sized tree (what pools do all the time).
void BM_ToggleActive(benchmark::State& state) {
  engine::Engine e;
  auto* root = engine::GameObject::Create("Root");
  for (int i = 0; i < 8; ++i)
    engine::GameObject::Create("Child", &root->transform())->AddComponent<Spinner>();
  e.Step(1.0 / 64.0);
  for (auto _ : state) {
    root->SetActive(false);
    root->SetActive(true);
  }
}
BENCHMARK(BM_ToggleActive);

// N root objects with an updating and an idle component each, started by one frame.
void MakeCrowd(engine::Engine& e, int n) {
  for (int i = 0; i < n; ++i) {
    auto* g = engine::GameObject::Create("S");
    g->AddComponent<Spinner>();
    g->AddComponent<Idle>();
  }
  e.Step(1.0 / 64.0);
}

// The frame that destroys all N objects of a crowd (its end-of-frame destroy pass).
void BM_DestroyInOneFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>();
    MakeCrowd(*e, n);
    for (engine::GameObject* g : std::vector<engine::GameObject*>(e->ActiveScene().GetRootGameObjects()))
      engine::Destroy(g);
    state.ResumeTiming();
    e->Step(1.0 / 64.0);
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DestroyInOneFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Tearing down an engine that holds a crowd of N objects.
void BM_Teardown(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>();
    MakeCrowd(*e, n);
    state.ResumeTiming();
    e.reset();
  }
}
BENCHMARK(BM_Teardown)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// N children of one parent, started by one frame.
engine::GameObject* MakeFamily(engine::Engine& e, int n) {
  auto* parent = engine::GameObject::Create("Parent");
  for (int i = 0; i < n; ++i) engine::GameObject::Create("Child", &parent->transform())->AddComponent<Idle>();
  e.Step(1.0 / 64.0);
  return parent;
}

// The frame that destroys all N children of a parent that survives.
void BM_DestroyChildrenInOneFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>();
    engine::GameObject* parent = MakeFamily(*e, n);
    for (engine::Transform* c : std::vector<engine::Transform*>(parent->transform().children()))
      engine::Destroy(&c->gameObject());
    state.ResumeTiming();
    e->Step(1.0 / 64.0);
    benchmark::DoNotOptimize(parent->transform().childCount());
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DestroyChildrenInOneFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Moving all N children of one parent, in their order, under another one.
void BM_ReparentChildren(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>();
    engine::GameObject* parent = MakeFamily(*e, n);
    auto* other = engine::GameObject::Create("Other");
    std::vector<engine::Transform*> kids(parent->transform().children());
    state.ResumeTiming();
    for (engine::Transform* c : kids) c->SetParent(&other->transform());
    benchmark::DoNotOptimize(other->transform().GetChild(n - 1));
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReparentChildren)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
