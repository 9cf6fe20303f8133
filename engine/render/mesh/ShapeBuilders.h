// The builders behind BuildMesh, one per shape, each taking a source whose sizes and counts are
// already in range.
#pragma once

#include "engine/render/mesh/MeshBuilder.h"
#include "engine/render/mesh/Shapes.h"

namespace engine::shapes {

inline constexpr int kMaxCount = 256;

// The source with its sizes and shape numbers brought into range; `warn` logs a raised size.
MeshSource Sanitised(const MeshSource& source, bool warn);

// Counts as given, raised to `min` and capped; 0 or less picks `fallback`.
int Count(int value, int min, int fallback);

void Cube(const MeshSource& s, MeshBuilder& b);
void Sphere(const MeshSource& s, MeshBuilder& b);
void Cylinder(const MeshSource& s, MeshBuilder& b);
void Capsule(const MeshSource& s, MeshBuilder& b);
void Cone(const MeshSource& s, MeshBuilder& b);
void Plane(const MeshSource& s, MeshBuilder& b);
void Quad(const MeshSource& s, MeshBuilder& b);
void Hull(const MeshSource& s, MeshBuilder& b);
void Mast(const MeshSource& s, MeshBuilder& b);
void Sail(const MeshSource& s, MeshBuilder& b);
void Flag(const MeshSource& s, MeshBuilder& b);
void Cannon(const MeshSource& s, MeshBuilder& b);
void Crate(const MeshSource& s, MeshBuilder& b);
void Barrel(const MeshSource& s, MeshBuilder& b);
void Coin(const MeshSource& s, MeshBuilder& b);
void Island(const MeshSource& s, MeshBuilder& b);
void Rock(const MeshSource& s, MeshBuilder& b);
void Humanoid(const MeshSource& s, MeshBuilder& b);

// Where a hull's outer and inner (bulwark and deck) lines run, shared by the mesh and DeckOf.
struct HullLayout {
  float length = 0, beam = 0, depth = 0, wall = 0, stripeBottom = 0;
  int stations = 0, bilgeRows = 0;
  // Outer line, stations 0 (transom) .. stations (stem).
  std::vector<float> z, halfWidth, keel, rail;
  // Inner line along the bulwarks' inside, the same count, ending in a point.
  std::vector<float> innerZ, innerHalfWidth, innerRail;
};
HullLayout LayOutHull(const MeshSource& s);

}  // namespace engine::shapes
