// MeshLibrary: the meshes content names, built once per distinct MeshSource and kept for the
// engine's life, so the backend uploads each one once and equal sources share one mesh.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/render/mesh/Mesh.h"

namespace engine {

// Hashes every field of a source, the same fields operator== compares.
struct MeshSourceHash {
  size_t operator()(const MeshSource& s) const;
};

class MeshLibrary final : public EngineModule {
 public:
  static MeshLibrary& Current() { return Engine::Current().Module<MeshLibrary>(); }

  // The mesh `source` names, built on the first request; the pointer stays valid and the mesh
  // unchanged for the library's life. Null for Asset sources and for unknown parts (one warning
  // per distinct source). A lookup hashes the source, so callers keep the pointer rather than
  // asking every frame.
  const Mesh* Get(const MeshSource& source);
  // Built (or refused) sources so far.
  size_t size() const { return meshes_.size(); }

  void OnPhase(FramePhase) override {}

 private:
  std::unordered_map<MeshSource, std::unique_ptr<Mesh>, MeshSourceHash> meshes_;
};

}  // namespace engine
