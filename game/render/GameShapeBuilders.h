// The builders behind the game's shapes, each taking a source whose sizes, counts and parameters
// are already in range; GameShapes.cpp registers them.
#pragma once

#include <vector>

#include "engine/render/mesh/MeshBuilder.h"
#include "game/render/GameShapes.h"

namespace game::shapes {

void Hull(const engine::MeshSource& s, engine::MeshBuilder& b);
void Mast(const engine::MeshSource& s, engine::MeshBuilder& b);
void Sail(const engine::MeshSource& s, engine::MeshBuilder& b);
void Flag(const engine::MeshSource& s, engine::MeshBuilder& b);
void Cannon(const engine::MeshSource& s, engine::MeshBuilder& b);
void Crate(const engine::MeshSource& s, engine::MeshBuilder& b);
void Barrel(const engine::MeshSource& s, engine::MeshBuilder& b);
void Coin(const engine::MeshSource& s, engine::MeshBuilder& b);
void Island(const engine::MeshSource& s, engine::MeshBuilder& b);
void Rock(const engine::MeshSource& s, engine::MeshBuilder& b);
void Humanoid(const engine::MeshSource& s, engine::MeshBuilder& b);
void Sea(const engine::MeshSource& s, engine::MeshBuilder& b);

// Where a hull's outer and inner (bulwark and deck) lines run, shared by the mesh and DeckOf.
struct HullLayout {
  float length = 0, beam = 0, depth = 0, wall = 0, stripeBottom = 0;
  int stations = 0, bilgeRows = 0;
  // Outer line, stations 0 (transom) .. stations (stem).
  std::vector<float> z, halfWidth, keel, rail;
  // Inner line along the bulwarks' inside, the same count, ending in a point.
  std::vector<float> innerZ, innerHalfWidth, innerRail;
};
HullLayout LayOutHull(const engine::MeshSource& s);

}  // namespace game::shapes
