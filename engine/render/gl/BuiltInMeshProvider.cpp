#include "engine/render/RenderBackend.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/render/mesh/Shapes.h"

namespace engine {

MeshProvider BuiltInMeshProvider() {
  return [](const MeshSource& source, MeshData& out) {
    // The current engine's library shares the build with game code that asked for the same mesh.
    Mesh built;
    const Mesh* mesh = Engine::HasCurrent() ? MeshLibrary::Current().Get(source) : nullptr;
    if (!mesh) {
      if (Engine::HasCurrent() || !BuildMesh(source, built)) return false;
      mesh = &built;
    }
    out.positions = mesh->positions;
    out.normals = mesh->normals;
    out.smoothNormals = mesh->smoothNormals;
    out.colors = mesh->colors;
    out.uvs = mesh->uvs;
    mesh->CopyIndices(out.indices);
    return true;
  };
}

}  // namespace engine
