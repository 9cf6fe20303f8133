// A frame of the shipped stage while the ship sails (headless): the ship, the voyage, the
// counters, the prompts, the captain and everything else that runs per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/ShippedStage.h"
#include "engine/nav/NavMeshSurface.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/ShipController.h"

namespace {

using Stage = benchstage::ShippedStage;
using State = Stage::State;

// Times each sailing frame of the benchmark's iterations, tapping the sail button again at each
// island, and gives the frames sorted.
std::vector<double> SailingFrames(benchmark::State& state, Stage& stage) {
  std::vector<double> frames;
  frames.reserve(4096);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    stage.Step();
    frames.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (stage.state() == State::Plundering) {
      state.PauseTiming();
      stage.RunFor(2.0);
      stage.TapSail();
      state.ResumeTiming();
    }
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

void BM_StageFrameWhileSailing(benchmark::State& state) {
  Stage stage;
  if (!stage.moored()) {
    state.SkipWithError("the ship did not moor");
    return;
  }
  if (!stage.SetSail()) {
    state.SkipWithError("the ship did not sail");
    return;
  }
  // The mean hides the rare heavy frames (an island laid out, the walkable areas rebuilt at the
  // mooring): report the typical frame and the worst one beside it.
  const std::vector<double> frames = SailingFrames(state, stage);
  if (!frames.empty()) {
    state.counters["median_us"] = frames[frames.size() / 2];
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["max_us"] = frames.back();
  }
}
BENCHMARK(BM_StageFrameWhileSailing)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// A frame while sailing after the given number of days of play: work left running by earlier days
// shows as a slower frame on a later day, with the same stage and the same objects.
void BM_StageFrameAfterDays(benchmark::State& state) {
  Stage stage;
  for (int64_t day = 1; day < state.range(0); ++day)
    if (!stage.SailADay()) {
      state.SkipWithError("a day did not end at the mooring");
      return;
    }
  if (!stage.SetSail()) {
    state.SkipWithError("the ship did not sail");
    return;
  }
  const std::vector<double> frames = SailingFrames(state, stage);
  if (!frames.empty()) state.counters["median_us"] = frames[frames.size() / 2];
  state.SetLabel("day " + std::to_string(state.range(0)));
}
BENCHMARK(BM_StageFrameAfterDays)->Arg(2)->Arg(30)->Arg(50)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The walkable areas rebuilt on the shipped stage as they are at the mooring (deck, gangway and
// quay) and at an island stop (the sea around the island; the deck is unchanged there), after
// their meshes were dropped: the surfaces take them back from their tile stores.
void BM_StageWalkableRebuild(benchmark::State& state) {
  Stage stage;
  if (!stage.moored()) {
    state.SkipWithError("the ship did not moor");
    return;
  }
  if (state.range(0) == 1) {
    stage.RunFor(3.0);
    stage.TapSail();
    for (int i = 0; i < 64 * 120 && stage.state() != State::Plundering; ++i) stage.Step();
    stage.RunFor(2.0);
    if (stage.state() != State::Plundering) {
      state.SkipWithError("the ship did not reach an island");
      return;
    }
  }
  // What changed on arrival is built afresh; what did not is kept (the deck at an island).
  game::WalkableAreaManager* areas = game::WalkableAreaManager::instance.Get();
  std::vector<engine::NavMeshSurface*> changed;
  for (const auto& ref : areas->surfaces)
    if (engine::NavMeshSurface* surface = ref.Get();
        surface && surface->isActiveAndEnabled() &&
        (state.range(0) == 0 || surface->gameObject().name.starts_with("Sea")))
      changed.push_back(surface);
  for (auto _ : state) {
    for (engine::NavMeshSurface* surface : changed) surface->RemoveData();
    areas->Rebuild();
  }
  state.SetLabel(state.range(0) == 1 ? "island stop" : "moored");
}
BENCHMARK(BM_StageWalkableRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The walkable areas' work of an arrival as the stops do it, after a departure (untimed): the quay
// and the gangway laid out at the mooring, the water opened beside an island (the same island at
// the same place each time; a stop at another place shows in BM_SessionWorstFrame).
void BM_StageArrivalRebuild(benchmark::State& state) {
  Stage stage;
  if (!stage.moored()) {
    state.SkipWithError("the ship did not moor");
    return;
  }
  const bool island = state.range(0) == 1;
  if (island) {
    stage.RunFor(3.0);
    stage.TapSail();
    for (int i = 0; i < 64 * 120 && stage.state() != State::Plundering; ++i) stage.Step();
    stage.RunFor(2.0);
    if (stage.state() != State::Plundering) {
      state.SkipWithError("the ship did not reach an island");
      return;
    }
  }
  game::WalkableAreaManager* areas = game::WalkableAreaManager::instance.Get();
  game::HarborManager* harbor = game::HarborManager::instance.Get();
  game::HarborBridgeController* bridges = game::HarborBridgeController::instance.Get();
  const game::PlunderVoyage* stop = game::PlayerShipManager::instance->GetActivePlunder();
  const game::ShipController* ship = game::PlayerShipManager::instance->activeShip.Get();
  if (!areas || !harbor || !bridges || !ship || (island && !stop)) {
    state.SkipWithError("the stage lacks its walkable areas, harbor or island");
    return;
  }
  auto arrive = [&](bool arrived) {
    if (island) {
      for (const auto& ref : stop->swimSurfaces)
        if (engine::GameObject* water = ref.Get()) {
          water->SetActive(arrived);
          if (arrived && stop->clonedHolder)
            game::WalkableAreaManager::AnchorGrid(*water, &stop->clonedHolder->transform());
        }
    } else {
      harbor->ToggleSurface(arrived);
      if (arrived)
        bridges->ExtendBridge(ship->shipType);
      else
        bridges->RetractBridge();
    }
    areas->Rebuild();
  };
  for (auto _ : state) {
    state.PauseTiming();
    arrive(false);
    state.ResumeTiming();
    arrive(true);
  }
  state.SetLabel(island ? "island stop" : "moored");
}
BENCHMARK(BM_StageArrivalRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
