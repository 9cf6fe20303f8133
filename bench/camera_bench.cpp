// Per-frame cost of the camera brain: choosing the live camera among N, following and
// looking at a target with damping, a blend in progress and a shake on top.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/ImpulseSource.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"

namespace {

void BM_CameraBrainPhase(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  auto* camObject = engine::GameObject::Create("Main Camera");
  camObject->tag = "MainCamera";
  camObject->AddComponent<engine::Camera>();
  auto* target = &engine::GameObject::Create("Target")->transform();
  std::vector<engine::VirtualCamera*> cams;
  for (int i = 0; i < n; ++i) {
    auto* v = engine::GameObject::Create("Vcam")->AddComponent<engine::VirtualCamera>();
    v->priority = i;
    v->follow = target;
    v->lookAt = target;
    v->followOffset = {0, 5.0f + static_cast<float>(i), -10};
    v->followDamping = 0.5f;
    cams.push_back(v);
  }
  auto* source = engine::GameObject::Create("Shaker")->AddComponent<engine::ImpulseSource>();
  e.Step(1.0 / 64.0);
  engine::CameraBrain& brain = engine::CameraBrain::Current();
  int frame = 0;
  for (auto _ : state) {
    // A new live camera and a new shake every half second of frames keep a blend and a shake running.
    if (++frame % 32 == 0) {
      cams[static_cast<size_t>(frame / 32 % n)]->priority += n;
      source->GenerateImpulse(1);
    }
    target->SetPosition({static_cast<float>(frame % 100), 0, 0});
    brain.OnPhase(engine::FramePhase::Camera);
  }
  benchmark::DoNotOptimize(brain.Output());
}
BENCHMARK(BM_CameraBrainPhase)->Arg(4)->Arg(64);

}  // namespace
