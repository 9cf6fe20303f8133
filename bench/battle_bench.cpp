// A sea battle's frame headless: the shipped galleon alongside the player's ship with every cannon of
// her battle side firing on its cooldown, her gunners and captain keeping their looks and her cannon
// bodies turning after their marks. Reports the typical and the worst frame of the battle's own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/ShippedStage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/GameSetup.h"
#include "game/combat/BaseRepairTarget.h"
#include "game/combat/EnemyCannonController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/Role.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"
#include "game/ship/WorldTransform.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// One frame of simulated time. It is also given to the engine as its fixed step, so 64 calls of
// Step make one second and loop bounds can be written as 64 * seconds.
constexpr double kDt = 1.0 / 64.0;

// A spot of the player's ship that soaks every ball.
class BenchSpot : public game::BaseRepairTarget {
  ENGINE_COMPONENT(BenchSpot)

 public:
  // Keeps no record of damage, so the spot stays the same target however long the battle runs.
  bool TakeDamage(float) override { return false; }
  void Expose() {}
  void Break() {}
  void Repair() {}
};

// The player's ship as the enemy's cannons see it: one spot, always hit.
class BenchRange : public engine::Component, public game::EnemyFireTargets {
  ENGINE_COMPONENT(BenchRange)

 public:
  engine::Ref<BenchSpot> spot;
  // Counts calls of CanHit, not balls that land.
  int shots = 0;
  // Takes the role the enemy's fire is aimed through. The ship is built inactive, so spot is
  // already assigned by the time it is switched on.
  void Awake() override { game::Role<game::EnemyFireTargets>::Take(*this); }
  game::BaseRepairTarget* RequestIntactTargetForShooting() override { return spot.Get(); }
  bool CanHit() const override {
    // The interface makes the query const, so the count goes through a cast. That is well defined
    // because the component itself is not a const object.
    ++const_cast<BenchRange*>(this)->shots;
    return true;
  }
};

engine::Transform* Point(GameObject* parent, const char* name, const Vec3& at) {
  engine::Transform& t = GameObject::Create(name, &parent->transform())->transform();
  t.SetLocalPosition(at);
  return &t;
}

// Kinematic and without gravity, so the physics step does not push or drop the body. It moves only
// when its transform is moved.
void KinematicBox(GameObject* go, const Vec3& size, bool trigger) {
  auto* body = go->AddComponent<engine::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = size;
  box->isTrigger = trigger;
}

// The typical, the 99th-percentile and the worst of the frames timed.
void ReportFrames(benchmark::State& state, std::vector<double>& frames) {
  // Indexing and back() below need at least one frame.
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  state.counters["median_us"] = frames[frames.size() / 2];
  // Multiplied before dividing, to stay in integers: 3840 frames give index 3801, leaving 38
  // slower frames above it. The index is below the size for any non-empty list.
  state.counters["p99_us"] = frames[frames.size() * 99 / 100];
  state.counters["max_us"] = frames.back();
}

void BM_BattleFrameWithEveryCannonFiring(benchmark::State& state) {
  // Declared before the engine, so it is destroyed after it.
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::Engine e;
  e.time().fixedDeltaTime = static_cast<float>(kDt);
  engine::ComponentRegistry registry;
  engine::RegisterEngineComponents(registry);
  // Both sets of components, and the assets below, are registered before the prefab that is built
  // from them is loaded.
  game::RegisterGameComponents(registry);
  engine::AssetRegistry assets;
  engine::RegisterEngineAssets(assets);
  game::RegisterGameAssets(assets);
  engine::LoadContext ctx(game::ContentDir(engine::AppOptions{}), registry, &assets);
  GameObject* galleon = engine::LoadPrefab("prefabs/enemy_galleon.json", ctx);
  if (!galleon) {
    state.SkipWithError("the galleon did not load");
    return;
  }

  engine::Transform* anchor = &GameObject::Create("WorldAnchor")->transform();
  GameObject* world = GameObject::Create("World");
  // Inactive while it is put together, so the component has its target when the object is switched
  // on. The ship and the battle area below are built the same way.
  world->SetActive(false);
  world->AddComponent<game::WorldTransform>()->positionTarget = anchor;
  world->SetActive(true);

  GameObject* shipGo = GameObject::Create("PlayerShip");
  shipGo->SetActive(false);
  KinematicBox(shipGo, {6, 4, 12}, true);
  auto* ship = shipGo->AddComponent<game::PlayerShipManager>();
  ship->travelSpeed = 8;
  GameObject* hull = GameObject::Create("Sloop", &shipGo->transform());
  auto* controller = hull->AddComponent<game::ShipController>();
  // On the +x side, to agree with Side::Right set on the battle below.
  controller->enemyShipApproachPoint = Point(hull, "ApproachPoint", {9, 0, 0});
  ship->ships.emplace_back(controller);
  GameObject* spot = GameObject::Create("Spot", &hull->transform());
  spot->transform().SetLocalPosition({2, 1, 0});
  auto* range = shipGo->AddComponent<BenchRange>();
  range->spot = spot->AddComponent<BenchSpot>();
  shipGo->SetActive(true);

  GameObject* area = GameObject::Create("Battle", anchor);
  area->SetActive(false);
  area->transform().SetLocalPosition({0, 0, 12});
  KinematicBox(area, {6, 4, 4}, false);
  auto* battle = area->AddComponent<game::ShipBattleVoyage>();
  // Large enough that the galleon outlasts the warm-up and the timed frames.
  battle->health = 1e9f;
  battle->side = game::ShipBattleVoyage::Side::Right;
  battle->shipType = game::ShipType::Galleon;
  battle->enemyShipPrefabs.emplace_back(galleon->GetComponent<game::EnemyShipController>());
  battle->enemyShipSpawnPoint = Point(area, "Spawn", {0, 0, 0});
  area->SetActive(true);

  // Alongside and firing, with every cannon past its first shot.
  for (int i = 0; i < 64 * 20; ++i) {
    e.Step(kDt);
    const game::EnemyShipController* enemy = battle->activeEnemyShip.Get();
    // Firing alone does not end the warm-up: the first step that can break is i = 897, just past
    // 14 seconds, and the loop gives up after 20.
    if (enemy && enemy->enemyShoot && i > 64 * 14) break;
  }
  // Looked up again because the loop also ends by running out of steps, with no enemy or a silent
  // one.
  const game::EnemyShipController* enemy = battle->activeEnemyShip.Get();
  if (!enemy || !enemy->enemyShoot) {
    state.SkipWithError("the enemy did not open fire");
    return;
  }
  // The cannons on the battle's side, counted once before timing. This is how many can fire, not
  // how many were seen to.
  int firing = 0;
  for (const auto& c : enemy->cannons())
    if (c && c->OnSide(static_cast<int>(battle->side))) ++firing;

  std::vector<double> frames;
  // Room for 65536 samples, well above the 3840 iterations asked for, so the list does not
  // reallocate during the run.
  frames.reserve(1 << 16);
  // The warm-up's shots are subtracted from the reported count.
  const int shotsBefore = range->shots;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    e.Step(kDt);
    // The end time is read while the argument is evaluated, before push_back runs, so storing the
    // sample is not part of it.
    frames.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  ReportFrames(state, frames);
  state.counters["firing_cannons"] = firing;
  state.counters["shots"] = range->shots - shotsBefore;
  engine::Prefs::Bind(nullptr);
}

// The day-2 battle on the shipped stage at its busiest (see BusyBattle): each frame's simulation, headless.
void BM_ShippedBattleFrameAtItsBusiest(benchmark::State& state) {
  benchstage::ShippedStage stage(benchstage::ShippedStage::Until::Moored, nullptr, {},
                                 benchstage::ShippedStage::kDayTwoArmed);
  benchstage::BusyBattle busy;
  // The order matters: sailing reads the ship's state through a pointer that is null unless
  // launched, and Begin needs the battle that sailing reaches.
  if (!stage.launched() || !stage.SailToBattle() || !busy.Begin(stage, true)) {
    state.SkipWithError("the stage did not reach a busy battle");
    return;
  }
  std::vector<double> frames;
  frames.reserve(1 << 16);
  for (auto _ : state) {
    state.PauseTiming();
    // Replaces the balls that landed in the previous frame, so each timed step starts from a
    // refilled battle without its cost being measured.
    busy.TopUp();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    stage.engine().Step(benchstage::ShippedStage::kDt);
    frames.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  ReportFrames(state, frames);
  // Read after the last step, so it falls short of twenty by the balls that landed in it.
  state.counters["in_flight"] = busy.inFlight;
  state.counters["manned"] = busy.swivel && busy.swivel->inUse ? 1 : 0;
}

}  // namespace

// A fixed count, 60 simulated seconds, spares the library its trial runs to choose one, each of
// which would repeat the whole setup.
BENCHMARK(BM_BattleFrameWithEveryCannonFiring)->Unit(benchmark::kMicrosecond)->Iterations(64 * 60);
// 1920 frames, or 30 simulated seconds.
BENCHMARK(BM_ShippedBattleFrameAtItsBusiest)->Unit(benchmark::kMicrosecond)->Iterations(64 * 30);
