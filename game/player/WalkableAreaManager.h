// WalkableAreaManager: the navigation-mesh surfaces over the decks, the harbor and the plunder areas
// (its children), rebuilt when the walkable geometry changes, and points projected onto them.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/routine/Routine.h"
#include "game/core/MonoSingleton.h"

namespace game {

class WalkableAreaManager : public MonoSingleton<WalkableAreaManager> {
  ENGINE_COMPONENT(WalkableAreaManager)

 public:
  // How far ProjectToNavmesh looks for a mesh.
  static constexpr float kProjectionDistance = 5.0f;
  // Tiles voxelized or built per frame by a build spread over frames (the ground of a stop laid
  // out on the way in): up to a millisecond for a tile over an island's middle, most far less.
  static constexpr int kTileWorkPerFrame = 1;

  // Every surface among the children, switched-off ones included, taken when created.
  std::vector<engine::Ref<engine::NavMeshSurface>> surfaces;

  void Awake() override;
  // The first build waits a frame, so every object of the scene has placed itself by then.
  void Start() override;

  // Builds every surface that is switched on from the geometry as it stands now. Switched-off
  // surfaces keep what they had: their areas are built by the rebuild that follows switching
  // them on (the harbor entered, the plunder begun).
  void Rebuild();

  // Lines the tile grids of the surfaces on `surfaceObject` up with `ground` (the island of a
  // stop), so a stop at the same island finds the island's tiles built.
  static void AnchorGrid(engine::GameObject& surfaceObject, const engine::Transform* ground);

  // `surface`'s frame (riding the sway pivot `sway`) at rest: the frame of `anchor` (the world's
  // anchor, beside the pivot under one parent) mapped into it once the anchor stands at
  // `restPosition` and the pivot's roll is gone. False when anchor and pivot are not so placed.
  static bool AnchorToSurfaceAtRest(const engine::Transform& anchor, const engine::Transform& sway,
                                    const engine::Vec3& restPosition, const engine::Transform& surface,
                                    engine::Mat4& out);

  // The nearest point on any mesh (all areas) within kProjectionDistance of `point`, or
  // `point` itself when none is that near.
  static engine::Vec3 ProjectToNavmesh(const engine::Vec3& point);

 private:
  engine::Routine FirstBuild();
};

}  // namespace game
