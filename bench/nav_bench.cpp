// Navigation costs: rebuilding a ship's deck mesh, a path across it, and a frame of a crew
// of agents walking it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"

namespace {

using engine::Vec3;

void AddBox(engine::Transform* parent, const Vec3& center, const Vec3& size, int area) {
  auto* box = engine::GameObject::Create("Box", parent)->AddComponent<engine::NavMeshBoxSource>();
  box->center = center;
  box->size = size;
  box->area = area;
}

// A 20 x 6 deck at cell size 0.1 with two masts, a hatch coaming, cannons along both rails
// and a raised quarterdeck.
engine::NavMeshSurface* MakeDeck() {
  auto* ship = engine::GameObject::Create("Ship");
  engine::Transform* t = &ship->transform();
  using engine::NavArea::NotWalkable;
  using engine::NavArea::Walkable;
  AddBox(t, {0, -0.25f, 0}, {20, 0.5f, 6}, Walkable);
  AddBox(t, {-3, 2, 0}, {0.6f, 4, 0.6f}, NotWalkable);
  AddBox(t, {4, 2, 0}, {0.6f, 4, 0.6f}, NotWalkable);
  AddBox(t, {0.5f, 0.4f, 0}, {2, 0.8f, 1.5f}, NotWalkable);
  for (float x : {-6.0f, -2.0f, 2.0f, 6.0f}) {
    AddBox(t, {x, 0.4f, 2.4f}, {1.2f, 0.8f, 0.8f}, NotWalkable);
    AddBox(t, {x, 0.4f, -2.4f}, {1.2f, 0.8f, 0.8f}, NotWalkable);
  }
  AddBox(t, {8.5f, 0.15f, 0}, {3, 0.3f, 6}, Walkable);
  auto* surface = ship->AddComponent<engine::NavMeshSurface>();
  surface->size = {24, 10, 8};
  return surface;
}

void BM_NavDeckRebuild(benchmark::State& state) {
  engine::Engine e;
  engine::NavMeshSurface* surface = MakeDeck();
  for (auto _ : state) {
    bool built = surface->BuildNavMesh();
    benchmark::DoNotOptimize(built);
  }
  state.counters["polygons"] = surface->polygonCount();
}
BENCHMARK(BM_NavDeckRebuild)->Unit(benchmark::kMillisecond);

// Bow to stern past both masts, the hatch and the cannons.
void BM_NavPathAcrossDeck(benchmark::State& state) {
  engine::Engine e;
  MakeDeck()->BuildNavMesh();
  engine::NavMeshPath path;
  for (auto _ : state) {
    bool found = engine::NavMesh::CalculatePath({-9, 0, 1.5f}, {7, 0, -1.5f}, path);
    benchmark::DoNotOptimize(found);
  }
  state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_NavPathAcrossDeck)->Unit(benchmark::kMicrosecond);

// One frame of a crew of 16 walking to and fro across the deck.
void BM_NavCrewFrame(benchmark::State& state) {
  engine::Engine e;
  MakeDeck()->BuildNavMesh();
  std::vector<engine::NavMeshAgent*> crew;
  for (int i = 0; i < 16; ++i) {
    auto* g = engine::GameObject::Create("Sailor");
    g->transform().SetPosition({-9.0f + static_cast<float>(i % 4), 0, -1.5f + static_cast<float>(i / 4)});
    crew.push_back(g->AddComponent<engine::NavMeshAgent>());
  }
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 256 == 0)
      for (size_t i = 0; i < crew.size(); ++i)
        crew[i]->SetDestination({(frame / 256) % 2 ? -9.0f : 7.0f, 0, -1.5f + static_cast<float>(i % 4)});
    e.Step(1.0 / 64.0);
  }
}
BENCHMARK(BM_NavCrewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
