// Half an hour of play on the shipped stage, headless on the fixed clock: day after day out to the
// islands, a stop at each, and home to the mooring. Every frame is timed, so the rare heavy frame
// (a stop's walkable areas, a save, a scene waking up) shows beside the typical one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ShippedStage.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshSurface.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"

namespace {

using State = game::PlayerShipManager::ShipMovementState;
constexpr double kDt = 1.0 / 64.0;
constexpr double kSessionSeconds = 30 * 60;
constexpr double kHeavyFrameUs = 2000;

// One timed frame: how long it took, when in the session, and in which state of the ship.
struct Frame {
  double us = 0;
  double at = 0;
  State state = State::Voyaging;
};

// What a session played: every frame, and the walkable areas' tile counts at its end.
struct Played {
  std::vector<Frame> frames;
  int tilesBuilt = 0, tilesReused = 0;
};

// Launch, the first touch, then days of sailing by the sail button until the half hour is up, every
// frame timed; false when the game stopped answering the sail button.
bool PlaySession(Played& played) {
  std::vector<Frame>& frames = played.frames;
  frames.reserve(static_cast<size_t>(kSessionSeconds / kDt) + 64 * 60);
  benchstage::ShippedStage stage(benchstage::ShippedStage::Until::Moored, nullptr, [&frames](double us) {
    const game::PlayerShipManager* ship = game::PlayerShipManager::instance.Get();
    frames.push_back({us, engine::Time::timeAsDouble(), ship ? ship->movementState : State::Voyaging});
  });
  if (!stage.moored()) return false;
  stage.RunFor(3.0);
  while (engine::Time::timeAsDouble() < kSessionSeconds)
    if (!stage.SailADay()) return false;
  if (const game::WalkableAreaManager* areas = game::WalkableAreaManager::instance.Get())
    for (const auto& ref : areas->surfaces)
      if (const engine::NavMeshSurface* surface = ref.Get()) {
        played.tilesBuilt += surface->tilesBuilt();
        played.tilesReused += surface->tilesReused();
      }
  return true;
}

// The session once: the frames after the launch (the first 5.5 s load and lay out the stage) are
// counted. BROADSIDE_SESSION_WORST=N prints the N heaviest frames to stderr.
void BM_SessionWorstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Played played;
    if (!PlaySession(played)) {
      state.SkipWithError("the session stopped sailing");
      return;
    }
    std::vector<Frame> frames;
    for (const Frame& f : played.frames)
      if (f.at > 6.0) frames.push_back(f);
    if (frames.empty()) continue;
    std::vector<double> us;
    us.reserve(frames.size());
    for (const Frame& f : frames) us.push_back(f.us);
    std::sort(us.begin(), us.end());
    state.counters["frames"] = static_cast<double>(us.size());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p999_us"] = us[us.size() * 999 / 1000];
    state.counters["worst_us"] = us.back();
    state.counters["tiles_built"] = played.tilesBuilt;
    state.counters["tiles_reused"] = played.tilesReused;
    state.counters["over_2ms"] =
        static_cast<double>(std::count_if(us.begin(), us.end(), [](double v) { return v > kHeavyFrameUs; }));
    if (const char* n = std::getenv("BROADSIDE_SESSION_WORST")) {
      std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.us > b.us; });
      const size_t count = std::min(frames.size(), static_cast<size_t>(std::max(0, std::atoi(n))));
      for (size_t i = 0; i < count; ++i)
        std::fprintf(stderr, "%9.0f us at %8.3f s, %s\n", frames[i].us, frames[i].at,
                     engine::EnumName(frames[i].state));
    }
  }
}
BENCHMARK(BM_SessionWorstFrame)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
