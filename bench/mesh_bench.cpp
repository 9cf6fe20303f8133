// Building the big procedural meshes: what a stage pays the first time it shows a ship or an island.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/render/mesh/Shapes.h"
#include "game/render/GameShapes.h"

namespace {

engine::MeshSource Source(engine::MeshShape shape, engine::Vec3 size, int segments, int rows) {
  engine::MeshSource s;
  s.shape = shape;
  s.size = size;
  s.segments = segments;
  s.rows = rows;
  s.seed = 7;
  return s;
}

void Build(benchmark::State& state, const engine::MeshSource& source) {
  size_t triangles = 0;
  for (auto _ : state) {
    engine::Mesh mesh;
    engine::BuildMesh(source, mesh);
    triangles = mesh.triangleCount();
    benchmark::DoNotOptimize(mesh.positions.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}

// A sloop's hull at the default detail and at twice the stations and bilge rows.
void BM_BuildHull(benchmark::State& state) {
  int detail = static_cast<int>(state.range(0));
  Build(state, Source(game::RegisterShapes().hull, {4, 1.6f, 14}, 16 * detail, 3 * detail));
}
BENCHMARK(BM_BuildHull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An island at the default detail and a finer one.
void BM_BuildIsland(benchmark::State& state) {
  int detail = static_cast<int>(state.range(0));
  Build(state, Source(game::RegisterShapes().island, {40, 7, 30}, 16 * detail, 5 * detail));
}
BENCHMARK(BM_BuildIsland)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The sea's grid, the largest mesh a stage builds.
void BM_BuildWaterGrid(benchmark::State& state) {
  Build(state, Source(engine::MeshShape::Plane, {200, 1, 200}, 128, 128));
}
BENCHMARK(BM_BuildWaterGrid)->Unit(benchmark::kMicrosecond);

// The shipped sea: the grid's cells within 250 m of the centre, one band of long cells beyond.
void BM_BuildSea(benchmark::State& state) {
  engine::MeshSource sea = Source(game::RegisterShapes().sea, {700, 1, 700}, 110, 0);
  sea.SetParameter(game::RegisterShapes().reach, 250);
  Build(state, sea);
}
BENCHMARK(BM_BuildSea)->Unit(benchmark::kMicrosecond);

// A cache hit: what asking the library for an already built hull costs.
void BM_LibraryHit(benchmark::State& state) {
  engine::Engine e;
  engine::MeshSource hull = Source(game::RegisterShapes().hull, {4, 1.6f, 14}, 16, 3);
  engine::MeshLibrary& library = engine::MeshLibrary::Current();
  library.Get(hull);
  for (auto _ : state) benchmark::DoNotOptimize(library.Get(hull));
}
BENCHMARK(BM_LibraryHit);

}  // namespace
