// Frame cost of the tween pass: 1,000 Move tweens running on 1,000 transforms (budget 50 µs).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"

namespace {

constexpr double kStep = 1.0 / 64.0;

// Endless yoyo loops keep every tween busy however long the benchmark runs.
void StartMoves(int n) {
  for (int i = 0; i < n; ++i) {
    auto& t = engine::GameObject::Create("Mover")->transform();
    t.SetPosition({static_cast<float>(i), 0, 0});
    engine::tween::Move(t, {static_cast<float>(i), 5, 3}, 1.0f + 0.001f * static_cast<float>(i))
        .SetLoops(-1, engine::LoopType::Yoyo);
  }
}

// The tween phase alone, as the frame loop runs it.
void BM_TweenPhase(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  StartMoves(n);
  e.Step(kStep);  // every tween has started
  auto& tweens = engine::TweenManager::Instance();
  for (auto _ : state) tweens.OnPhase(engine::FramePhase::Tweens);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenPhase)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole engine frame with the same tweens (the rest of the frame is nearly empty).
void BM_FrameWithTweens(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  StartMoves(n);
  e.Step(kStep);
  for (auto _ : state) e.Step(kStep);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Fire and forget at a steady rate: a short tween started and recycled every frame.
void BM_StartAndRecycle(benchmark::State& state) {
  engine::Engine e;
  auto& t = engine::GameObject::Create("Pulse")->transform();
  for (auto _ : state) {
    engine::tween::Scale(t, 1.2f, 0.05f).SetLoops(2, engine::LoopType::Yoyo);
    e.Step(kStep);
  }
}
BENCHMARK(BM_StartAndRecycle)->Unit(benchmark::kMicrosecond);

}  // namespace
