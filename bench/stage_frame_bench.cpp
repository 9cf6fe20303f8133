// A frame of the shipped stage while the ship sails (headless): the ship, the voyage, the
// counters, the prompts, the captain and everything else that runs per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/EventSystem.h"
#include "game/GameSetup.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"

namespace {

void BM_StageFrameWhileSailing(benchmark::State& state) {
  engine::Engine e;
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::Services::InstallLocal({}, [&e] { return e.time().time; });
  engine::Camera::SetScreenSize(540, 960);
  auto& events = e.Module<engine::ui::EventSystem>();
  events.SetScreenSize({540, 960});
  const double dt = 1.0 / 64.0;
  if (!game::InstallGame(e, engine::AppOptions{})) {
    state.SkipWithError("the game did not start");
    return;
  }
  auto press = [&](engine::Vec2 at) {
    events.PointerDown(at, 0);
    events.PointerUp(at, 0);
    e.Step(dt);
  };
  e.RunFor(5.5, dt);
  press({270, 900});
  using State = game::PlayerShipManager::ShipMovementState;
  auto* ship = game::PlayerShipManager::instance.Get();
  for (int i = 0; i < 64 * 30 && ship->movementState != State::IdleAtHarbor; ++i) e.Step(dt);
  e.RunFor(1.0, dt);
  press({270, 317.5f});  // SET SAIL
  e.RunFor(1.0, dt);
  if (ship->movementState != State::Voyaging) {
    state.SkipWithError("the ship did not sail");
    return;
  }
  std::vector<double> frames;
  frames.reserve(4096);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    e.Step(dt);
    frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    // Keep sailing: at an island, tap the button again.
    if (ship->movementState == State::Plundering) {
      state.PauseTiming();
      e.RunFor(2.0, dt);
      press({270, 317.5f});
      state.ResumeTiming();
    }
  }
  // The mean hides the rare heavy frames (an island laid out, the walkable areas rebuilt at the
  // mooring): report the typical frame and the worst one beside it.
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["median_us"] = frames[frames.size() / 2];
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["max_us"] = frames.back();
  }
  engine::Services::Reset();
  engine::Prefs::Bind(nullptr);
}
BENCHMARK(BM_StageFrameWhileSailing)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

// The walkable areas rebuilt on the shipped stage as they are at the mooring (deck, gangway and
// quay) and at an island stop (the sea around the island; the deck is unchanged there).
void BM_StageWalkableRebuild(benchmark::State& state) {
  engine::Engine e;
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::Services::InstallLocal({}, [&e] { return e.time().time; });
  engine::Camera::SetScreenSize(540, 960);
  auto& events = e.Module<engine::ui::EventSystem>();
  events.SetScreenSize({540, 960});
  const double dt = 1.0 / 64.0;
  if (!game::InstallGame(e, engine::AppOptions{})) {
    state.SkipWithError("the game did not start");
    return;
  }
  auto press = [&](engine::Vec2 at) {
    events.PointerDown(at, 0);
    events.PointerUp(at, 0);
    e.Step(dt);
  };
  e.RunFor(5.5, dt);
  press({270, 900});
  using State = game::PlayerShipManager::ShipMovementState;
  auto* ship = game::PlayerShipManager::instance.Get();
  for (int i = 0; i < 64 * 30 && ship->movementState != State::IdleAtHarbor; ++i) e.Step(dt);
  e.RunFor(1.0, dt);
  if (state.range(0) == 1) {
    press({270, 317.5f});
    for (int i = 0; i < 64 * 120 && ship->movementState != State::Plundering; ++i) e.Step(dt);
    e.RunFor(2.0, dt);
    if (ship->movementState != State::Plundering) {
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
  engine::Services::Reset();
  engine::Prefs::Bind(nullptr);
}
BENCHMARK(BM_StageWalkableRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
