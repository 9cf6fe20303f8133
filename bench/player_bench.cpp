// Per-frame cost of the captain on the joystick: the joystick turning a moving finger into a
// camera-relative direction, the mover's inertia and facing, the agent's step along the deck,
// and the controller's own frame (shader position, the swim check's downward ray).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerUnit.h"

namespace {

using engine::Vec3;

constexpr double kDt = 1.0 / 64.0;

void AddBox(engine::Transform* parent, const Vec3& center, const Vec3& size, int area) {
  auto* box = engine::GameObject::Create("Box", parent)->AddComponent<engine::NavMeshBoxSource>();
  box->center = center;
  box->size = size;
  box->area = area;
}

void BM_CaptainJoystickFrame(benchmark::State& state) {
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::Engine e;
  auto* gm = engine::GameObject::Create("Managers")->AddComponent<game::GameManager>();
  auto* camera = engine::GameObject::Create("Main Camera");
  camera->transform().SetPosition({0, 12, -10});
  camera->transform().SetRotation(engine::Euler(45, 0, 0));
  auto* joystick = engine::GameObject::Create("Joystick")->AddComponent<game::JoystickManager>();
  joystick->mainCam = &camera->transform();

  // A 6 x 16 deck with a mast and rails; the captain walks circles in its middle.
  auto* ship = engine::GameObject::Create("Ship");
  using engine::NavArea::NotWalkable;
  using engine::NavArea::Walkable;
  AddBox(&ship->transform(), {0, 0.75f, 0}, {6, 0.5f, 16}, Walkable);
  AddBox(&ship->transform(), {0, 2.5f, 5}, {0.6f, 3, 0.6f}, NotWalkable);
  AddBox(&ship->transform(), {-2.5f, 1.5f, 0}, {0.2f, 1, 16}, NotWalkable);
  AddBox(&ship->transform(), {2.5f, 1.5f, 0}, {0.2f, 1, 16}, NotWalkable);
  auto* surface = ship->AddComponent<engine::NavMeshSurface>();
  surface->size = {8, 10, 18};
  surface->BuildNavMesh();

  auto* c = engine::GameObject::Create("Captain");
  c->SetActive(false);
  c->transform().SetPosition({0, 1, -2});
  auto* agent = c->AddComponent<engine::NavMeshAgent>();
  auto* mover = c->AddComponent<game::AgentMover>();
  c->AddComponent<game::PlayerUnit>();
  auto* controller = c->AddComponent<game::PlayerController>();
  controller->islandMask = 1 << 9;
  c->SetActive(true);
  e.Run(3, kDt);
  gm->StartGame();
  joystick->OnTouchContinue({});  // the first event of a touch only places the cradle

  game::InputManager::TouchData touch;
  touch.initialPos = {0.5f, 0.4f, 0};
  int frame = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(frame++) * 0.05f;
    touch.absoluteDelta = {0.2f * std::cos(a), 0.2f * std::sin(a), 0};
    touch.currentPos = touch.initialPos + touch.absoluteDelta;
    joystick->OnTouchContinue(touch);
    agent->Simulate(static_cast<float>(kDt));
    controller->Update();
    joystick->LateUpdate();
    mover->LateUpdate();
    benchmark::DoNotOptimize(c->transform().position());
  }
  state.counters["speed"] = glm::length(mover->currentVelocity);
  engine::Prefs::Bind(nullptr);
}
BENCHMARK(BM_CaptainJoystickFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
