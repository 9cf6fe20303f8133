// Frame cost of the input pass: ten fingers moving every frame, each frame's events queued by the
// window, applied, and written to a recording (the worst a touch screen gives).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/input/FingerRecording.h"
#include "engine/input/Input.h"

namespace {

void BM_InputPhase(benchmark::State& state) {
  engine::Engine e;
  const int fingers = static_cast<int>(state.range(0));
  const bool record = state.range(1) != 0;
  engine::InputModule& input = engine::InputModule::Current();
  const auto file = std::filesystem::temp_directory_path() / "broadside_input_bench.txt";
  if (record) input.SetRecorder(engine::FingerRecorder::Open(file.string()));
  uint64_t frame = 1;
  for (int id = 0; id < fingers; ++id) input.Queue({frame, id, {0.1f * id, 0.5f}, engine::Finger::Began});
  e.time().frameCount = frame;
  input.OnPhase(engine::FramePhase::Input);
  float wobble = 0;
  for (auto _ : state) {
    ++frame;
    wobble = wobble > 0.1f ? 0 : wobble + 0.001f;
    for (int id = 0; id < fingers; ++id)
      input.Queue({frame, id, {0.1f * id + wobble, 0.5f}, engine::Finger::Moved});
    e.time().frameCount = frame;
    input.OnPhase(engine::FramePhase::Input);
    benchmark::DoNotOptimize(input.fingers().data());
  }
  state.SetItemsProcessed(state.iterations() * fingers);
  input.SetRecorder(nullptr);
  std::filesystem::remove(file);
}
BENCHMARK(BM_InputPhase)->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
