// A whole sailing day headless on the fixed clock: from the harbor out through three plunder
// islands and back to the harbor, with the real ship states, trigger contacts, voyage routine and
// voyage bar. Reports how many times faster than real time a day is sailed.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/DayOfPlay.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/ShipController.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/VoyageSegmentController.h"
#include "game/ship/WorldTransform.h"
#include "game/ui/VoyageBarManager.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using State = game::PlayerShipManager::ShipMovementState;

constexpr double kDt = 1.0 / 64.0;
constexpr float kTravelSpeed = 10.0f;
constexpr float kLegSeconds = 20.0f;
constexpr int kAreas = 3;

engine::Transform* Point(GameObject* parent, const char* name, const Vec3& at) {
  engine::Transform& t = GameObject::Create(name, &parent->transform())->transform();
  t.SetLocalPosition(at);
  return &t;
}

void KinematicBody(GameObject* go, const Vec3& size, bool trigger) {
  auto* body = go->AddComponent<engine::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = size;
  box->isTrigger = trigger;
}

struct Sea {
  game::PlayerShipManager* ship = nullptr;
  int plundersEntered = 0;
  int harborArrivals = 0;
};

void BuildSea(engine::Engine& e, Sea& sea) {
  e.time().fixedDeltaTime = static_cast<float>(kDt);
  engine::Transform* anchor = &GameObject::Create("WorldAnchor")->transform();
  GameObject* world = GameObject::Create("World");
  world->SetActive(false);
  world->AddComponent<game::WorldTransform>()->positionTarget = anchor;
  world->SetActive(true);

  GameObject* shipGo = GameObject::Create("PlayerShip");
  shipGo->SetActive(false);
  KinematicBody(shipGo, {6, 4, 12}, true);
  sea.ship = shipGo->AddComponent<game::PlayerShipManager>();
  sea.ship->travelSpeed = kTravelSpeed;
  GameObject* hull = GameObject::Create("Sloop", &shipGo->transform());
  auto* controller = hull->AddComponent<game::ShipController>();
  controller->harborAnchorPoint = Point(hull, "HarborAnchor", {3, 0, 0});
  sea.ship->ships.emplace_back(controller);
  shipGo->SetActive(true);

  // The harbor lies ahead at launch, as a stage places it.
  GameObject* harborGo = GameObject::Create("Harbor", anchor);
  harborGo->SetActive(false);
  harborGo->transform().SetLocalPosition({8, 0, 40});
  KinematicBody(harborGo, {14, 2, 4}, false);  // wide enough to touch the moored ship
  harborGo->AddComponent<game::HarborManager>()->shipAnchorPoint = Point(harborGo, "Mooring", {-5, 0, 0});
  harborGo->SetActive(true);

  // One voyage of three plunder islands, each with a holder of a few islands and goods.
  GameObject* voyages = GameObject::Create("Voyages", anchor);
  voyages->SetActive(false);
  GameObject* segmentGo = GameObject::Create("Voyage0", &voyages->transform());
  auto* segment = segmentGo->AddComponent<game::VoyageSegmentController>();
  for (int i = 0; i < kAreas; ++i) {
    GameObject* spot = GameObject::Create("Island" + std::to_string(i), &segmentGo->transform());
    KinematicBody(spot, {10, 2, 10}, false);
    auto* plunder = spot->AddComponent<game::PlunderVoyage>();
    GameObject* holder = GameObject::Create("Holder", &spot->transform());
    for (int k = 0; k < 4; ++k) Point(holder, "Goods", {static_cast<float>(k) - 1.5f, 0, 2});
    plunder->collectibleHolder = holder;
    segment->timers.push_back({kLegSeconds, 0});
  }
  voyages->AddComponent<game::VoyageManager>();
  voyages->SetActive(true);

  // The voyage bar on a screen canvas.
  GameObject* canvas = GameObject::Create("HUD");
  canvas->SetActive(false);
  canvas->AddComponent<engine::ui::RectTransform>();
  canvas->AddComponent<engine::ui::Canvas>();
  GameObject* panel = GameObject::Create("Cradle", &canvas->transform());
  auto* cradle = panel->AddComponent<engine::ui::RectTransform>();
  GameObject* fill = GameObject::Create("Fill", &panel->transform());
  fill->AddComponent<engine::ui::RectTransform>();
  GameObject* day = GameObject::Create("Day", &panel->transform());
  day->AddComponent<engine::ui::RectTransform>();
  auto* bar = canvas->AddComponent<game::VoyageBarManager>();
  bar->cradle = cradle;
  bar->fillImage = fill->AddComponent<engine::ui::Image>();
  bar->dayText = day->AddComponent<engine::ui::Text>();
  canvas->SetActive(true);

  sea.ship->PlunderEnteredEvent.Add([s = &sea] { ++s->plundersEntered; });
  sea.ship->HarborEnteredEvent.Add([s = &sea] { ++s->harborArrivals; });
}

// Sails from the harbor until the ship is moored there again, leaving each island as soon as it
// has stopped there. Returns the frames stepped.
int SailDay(engine::Engine& e, Sea& sea) {
  const int arrivals = sea.harborArrivals;
  int left = sea.plundersEntered;
  sea.ship->LeaveHarbor();
  int frames = 0;
  while (sea.harborArrivals == arrivals && frames < 64 * 600) {
    e.Step(kDt);
    ++frames;
    if (sea.plundersEntered > left) {
      left = sea.plundersEntered;
      sea.ship->LeaveVoyageArea();
    }
  }
  return frames;
}

void BM_VoyageWholeDay(benchmark::State& state) {
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::LogCapture quiet;
  {
    engine::Engine e;
    Sea sea;
    BuildSea(e, sea);
    // The launch sails into the harbor first.
    while (sea.harborArrivals == 0 && e.time().frameCount < 64 * 120) e.Step(kDt);
    if (sea.harborArrivals == 0) state.SkipWithError("the ship never reached the harbor");
    double gameSeconds = 0;
    int days = 0;
    for (auto _ : state) {
      const int frames = SailDay(e, sea);
      gameSeconds += frames * kDt;
      ++days;
      quiet.lines.clear();
      quiet.levels.clear();
      if (frames >= 64 * 600) {
        state.SkipWithError("the day did not end at the harbor");
        break;
      }
    }
    if (sea.plundersEntered != days * kAreas) state.SkipWithError("an island was missed");
    state.counters["game_s_per_day"] = days > 0 ? gameSeconds / days : 0;
    // Game seconds sailed per wall-clock second: the speed-up over real time.
    state.counters["speedup"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["day"] = game::CurrentDay();
  }
  engine::Prefs::Bind(nullptr);
}
BENCHMARK(BM_VoyageWholeDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
