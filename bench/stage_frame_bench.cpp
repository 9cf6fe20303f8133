// A frame of the shipped stage while the ship sails (headless): the ship, the voyage, the
// counters, the prompts, the captain and everything else that runs per frame.
#include <benchmark/benchmark.h>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/EventSystem.h"
#include "game/GameSetup.h"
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
  for (auto _ : state) {
    e.Step(dt);
    // Keep sailing: at an island, tap the button again.
    if (ship->movementState == State::Plundering) {
      state.PauseTiming();
      e.RunFor(2.0, dt);
      press({270, 317.5f});
      state.ResumeTiming();
    }
  }
  engine::Services::Reset();
  engine::Prefs::Bind(nullptr);
}
BENCHMARK(BM_StageFrameWhileSailing)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
