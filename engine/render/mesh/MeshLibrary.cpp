/*
 * Answers mesh requests from a hash map keyed by the source's value, running BuildMesh only on a
 * miss. The hash must agree with the sources' equality: equal sources that hashed differently
 * would get separate entries and meshes.
 */
#include "engine/render/mesh/MeshLibrary.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/mesh/ShapeRegistry.h"
#include "engine/render/mesh/Shapes.h"

namespace engine {

namespace {

void Mix(size_t& h, size_t v) {
  // Folding in the shifted running hash makes order count, so sizes (1, 2, 3) and (3, 2, 1)
  // normally hash apart.
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}
// Equal floats hash equally, 0 and -0 included.
void Mix(size_t& h, float v) {
  // -0 equals 0 but has its sign bit set, so hashing raw bits would separate equal keys.
  Mix(h, static_cast<size_t>(v == 0 ? 0u : std::bit_cast<uint32_t>(v)));
}

}  // namespace

size_t MeshSourceHash::operator()(const MeshSource& s) const {
  size_t h = s.shape.index;
  if (!s.asset.empty()) Mix(h, std::hash<std::string>{}(s.asset));
  for (int a = 0; a < 3; ++a) Mix(h, s.size[a]);
  Mix(h, static_cast<size_t>(static_cast<uint32_t>(s.segments)));
  Mix(h, static_cast<size_t>(static_cast<uint32_t>(s.rows)));
  Mix(h, static_cast<size_t>(static_cast<uint32_t>(s.seed)));
  for (const Color& c : s.colors) {
    Mix(h, c.r);
    Mix(h, c.g);
    Mix(h, c.b);
    Mix(h, c.a);
  }
  // Unset slots hold 0, so the mask tells a value of its own from the default.
  Mix(h, static_cast<size_t>(s.parametersSet()));
  for (float p : s.parameterValues()) Mix(h, p);
  Mix(h, static_cast<size_t>(s.twoSided));
  if (!s.part.empty()) Mix(h, std::hash<std::string>{}(s.part));
  return h;
}

const Mesh* MeshLibrary::Get(const MeshSource& source) {
  if (auto it = meshes_.find(source); it != meshes_.end()) return it->second.get();
  auto mesh = std::make_unique<Mesh>();
  if (!BuildMesh(source, *mesh)) {
    // The null is stored below like a mesh, so repeat requests neither rebuild nor warn again.
    mesh.reset();
    if (source.shape == MeshShape::Asset)
      LogWarning("MeshLibrary: '" + source.asset + "' names a mesh asset; only built shapes are available");
    else if (!ShapeRegistry::Get().Builder(source.shape))
      LogWarning("MeshLibrary: no shape is registered at index " + std::to_string(source.shape.index));
    else
      LogWarning(std::string("MeshLibrary: ") + ShapeName(source.shape) + " has no part '" + source.part +
                 "'");
  }
  // Taken before the move empties `mesh`; a rehash leaves the heap-held Mesh in place.
  const Mesh* result = mesh.get();
  meshes_.emplace(source, std::move(mesh));
  return result;
}

}  // namespace engine
