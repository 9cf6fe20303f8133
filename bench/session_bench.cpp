// Half an hour of play on the shipped stage, headless on the fixed clock: day after day out to the
// islands, a stop at each, and home to the mooring. Every frame is timed, so the rare heavy frame
// (a stop's walkable areas, a save, a scene waking up) shows beside the typical one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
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

class Session {
 public:
  Session() {
    engine::Prefs::Bind(&store_);
    engine::Services::InstallLocal({}, [this] { return engine_.time().time; });
    engine::Screen::SetSize(540, 960);
    ok_ = game::InstallGame(engine_, engine::AppOptions{});
    frames_.reserve(static_cast<size_t>(kSessionSeconds / kDt) + 64 * 60);
  }
  ~Session() {
    engine::Services::Reset();
    engine::Prefs::Bind(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Launch, the first touch, then days of sailing until the half hour is up; false when the
  // game stopped answering the sail button.
  bool Play() {
    if (!ok_) return false;
    RunFor(5.5);
    Press({270, 900});
    ship_ = game::PlayerShipManager::instance.Get();
    if (!ship_) return false;
    for (int i = 0; i < 64 * 30 && ship_->movementState != State::IdleAtHarbor; ++i) Step();
    RunFor(4.0);
    while (engine_.time().time < kSessionSeconds)
      if (!SailADay()) return false;
    return true;
  }
  const std::vector<Frame>& frames() const { return frames_; }

 private:
  void Step() {
    const auto start = std::chrono::steady_clock::now();
    engine_.Step(kDt);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    frames_.push_back({us, engine_.time().time, ship_ ? ship_->movementState : State::Voyaging});
  }
  void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += kDt) Step();
  }
  void Press(engine::Vec2 at) {
    for (engine::Finger::Phase phase : {engine::Finger::Began, engine::Finger::Ended}) {
      engine::InputModule::Current().Queue({engine_.time().frameCount + 1, 0, at / 540.0f, phase});
      Step();
    }
  }
  void TapSail() {
    for (engine::GameObject* root : engine_.ActiveScene().GetRootGameObjects()) {
      if (root->name != "Canvas") continue;
      engine::Transform* button = root->transform().Find("SailButton");
      auto* rect = button ? button->gameObject().GetComponent<engine::ui::RectTransform>() : nullptr;
      if (!rect) return;
      std::array<engine::Vec3, 4> corners;
      rect->GetWorldCorners(corners);
      Press(engine::Vec2((corners[0] + corners[2]) * 0.5f));
    }
  }
  // From the mooring out, on from each island after a pause there, and home to the next mooring.
  bool SailADay() {
    TapSail();
    RunFor(1.0);
    if (ship_->movementState != State::Voyaging) return false;
    for (int i = 0; i < 64 * 300 && ship_->movementState != State::IdleAtHarbor; ++i) {
      if (ship_->movementState == State::Plundering) {
        RunFor(2.0);
        TapSail();
      }
      Step();
    }
    RunFor(4.0);
    return ship_->movementState == State::IdleAtHarbor;
  }

  engine::Engine engine_;
  engine::MemoryStore store_;
  game::PlayerShipManager* ship_ = nullptr;
  bool ok_ = false;
  std::vector<Frame> frames_;
};

const char* StateName(State s) {
  switch (s) {
    case State::Voyaging:
      return "voyaging";
    case State::EnteringHarbor:
      return "entering harbor";
    case State::IdleAtHarbor:
      return "moored";
    case State::Plundering:
      return "at an island";
    case State::ShipBattle:
      return "battle";
  }
  return "?";
}

// The session once: the frames after the launch (the first 5.5 s load and lay out the stage) are
// counted. BROADSIDE_SESSION_WORST=N prints the N heaviest frames to stderr.
void BM_SessionWorstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Session session;
    if (!session.Play()) {
      state.SkipWithError("the session stopped sailing");
      return;
    }
    std::vector<Frame> frames;
    for (const Frame& f : session.frames())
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
    int built = 0, reused = 0;
    if (const game::WalkableAreaManager* areas = game::WalkableAreaManager::instance.Get())
      for (const auto& ref : areas->surfaces)
        if (const engine::NavMeshSurface* surface = ref.Get()) {
          built += surface->tilesBuilt();
          reused += surface->tilesReused();
        }
    state.counters["tiles_built"] = built;
    state.counters["tiles_reused"] = reused;
    state.counters["over_2ms"] =
        static_cast<double>(std::count_if(us.begin(), us.end(), [](double v) { return v > kHeavyFrameUs; }));
    if (const char* n = std::getenv("BROADSIDE_SESSION_WORST")) {
      std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.us > b.us; });
      const size_t count = std::min(frames.size(), static_cast<size_t>(std::max(0, std::atoi(n))));
      for (size_t i = 0; i < count; ++i)
        std::fprintf(stderr, "%9.0f us at %8.3f s, %s\n", frames[i].us, frames[i].at,
                     StateName(frames[i].state));
    }
  }
}
BENCHMARK(BM_SessionWorstFrame)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
