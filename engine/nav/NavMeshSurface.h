// NavMeshSurface: a walkable mesh built at run time from the NavMeshSource triangles inside
// its volume, kept in the surface's own frame so it moves, turns and rides with its object
// (a floor on a moving platform, ground under a moving parent). Nothing rebuilds by itself:
// call BuildNavMesh after the geometry changed (a bridge laid out, a door opened). A copy made
// by Instantiate has the settings but no mesh until it builds.
//
// Ground the surface has built before comes back from its tile store without Recast: the whole
// mesh of an untiled surface (a floor with the same dock beside it again), each tile of a tiled one.
// With a tileSize the mesh is a grid of tiles joined at their edges; a rebuild voxelizes only the
// tiles whose ground moved, and builds only those whose voxels it has not built before (a
// shore stopped at again). Ground that moved less than a quarter of a voxel counts as unmoved.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class NavMeshSource;

namespace nav_detail {
struct SurfaceData;
struct StoredTile;
struct TileStore;
struct TileBuild;
}  // namespace nav_detail

// Which sources a surface takes: all inside its volume, or only those on its own
// object and its children (and still inside the volume).
enum class NavCollect { Volume, Children };

}  // namespace engine

ENGINE_ENUM_NAMES(engine::NavCollect, "Volume", "Children");

namespace engine {

class NavMeshSurface : public Component {
  ENGINE_COMPONENT(NavMeshSurface)

 public:
  NavMeshSurface();
  ~NavMeshSurface() override;

  // The agent the mesh is built for: walkable ground keeps `agentRadius` from walls and
  // edges, has `agentHeight` of headroom, steps up at most `agentClimb` and slopes at most
  // `agentSlope` degrees.
  float agentRadius = 0.3f;
  float agentHeight = 1.8f;
  float agentClimb = 0.4f;
  float agentSlope = 45.0f;
  // Voxel size across and up; smaller is finer and slower to build.
  float cellSize = 0.1f;
  float cellHeight = 0.05f;
  // Walkable patches smaller than this (square units) are dropped.
  float minRegionArea = 0.25f;
  // The build volume, in the surface's frame.
  Vec3 center{0, 0, 0};
  Vec3 size{50, 20, 50};
  NavCollect collect = NavCollect::Volume;
  // Layers of the source objects that count (bit per GameObject layer).
  int layerMask = -1;
  // Cells along a tile's side; 0 builds one mesh over the whole volume.
  int tileSize = 0;

  // Rebuilds from the sources that count now; false (and no mesh) when nothing inside the
  // volume is walkable. Agents on this surface find their place again on their next update.
  // When the sources and settings are exactly those of the mesh it has, the mesh is kept
  // (and buildVersion stays).
  bool BuildNavMesh();
  // The same, for a tiled surface in parts: at most `maxTileWork` tiles voxelized or built with
  // Recast (each counts once per step), the rest left for the next call (pendingTiles() tells
  // how many). Tiles found in the tile store come back whatever the limit.
  bool BuildNavMesh(int maxTileWork);
  // Goes on with the tiles a limited BuildNavMesh left, from the geometry as it stood then.
  bool ContinueBuild(int maxTileWork);
  int pendingTiles() const { return pendingTiles_; }
  void RemoveData();
  bool hasNavMesh() const;
  int polygonCount() const;
  // Counts builds and removals, so holders of polygon ids know when theirs went stale.
  uint32_t buildVersion() const { return buildVersion_; }
  // The walkable mesh in world space as triangles (three indices each), with each
  // triangle's area when `areas` is given; for debug drawing and checks.
  void GetTriangulation(std::vector<Vec3>& vertices, std::vector<int>& indices,
                        std::vector<int>* areas = nullptr) const;

  // Builds, leaving the mesh in use alone, what a BuildNavMesh will want once the sources under
  // `moving` stand at `movingToSurface` (moving's frame mapped into the surface's) and the
  // `joining` sources are switched on, in that order; the other sources stand where they are.
  // For ground on its way to a stop known ahead. A tiled surface fills a mesh of its own, at most
  // `maxTileWork` tiles a call (tiles taken from the store count too; ContinueAhead goes on,
  // aheadTiles() tells how many wait), and the stop's BuildNavMesh takes that mesh whole when the
  // ground stands where it was expected (within a quarter of a voxel), else it builds from the
  // store. An untiled surface builds its mesh into the store at once. Any BuildNavMesh ends the
  // build ahead.
  bool BuildAhead(const Transform& moving, const Mat4& movingToSurface,
                  std::span<NavMeshSource* const> joining, int maxTileWork);
  bool ContinueAhead(int maxTileWork);
  int aheadTiles() const { return aheadTiles_; }

  // A tiled surface lines its tile grid up with `anchor` (or with its volume when null), so
  // ground riding the anchor lands on the same voxels wherever the anchor stands.
  void SetGridAnchor(const Transform* anchor);
  // Tiles built with Recast and tiles taken from the tile store since the surface was made (an
  // untiled surface's mesh counts as one tile).
  int tilesBuilt() const { return tilesBuilt_; }
  int tilesReused() const { return tilesReused_; }

  // For the nav module's queries and agents.
  nav_detail::SurfaceData* navData() const { return data_.get(); }

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t InputFingerprint(const std::vector<float>& verts, const std::vector<int>& indices,
                            const std::vector<unsigned char>& areas) const;
  // The stored untiled mesh for this ground, built with Recast unless the store has it; `dx`, `dz`
  // move it from where it was built to here. Null with `why` set when it cannot be built.
  const nav_detail::StoredTile* StoredMesh(const std::vector<float>& verts, const std::vector<int>& indices,
                                           const std::vector<unsigned char>& triAreas, const Vec3& volMin,
                                           const Vec3& volMax, float& dx, float& dz, std::string& why);
  // Tiles from `in`: into the mesh in use, or into the mesh of a build ahead (in.ahead); `pending`
  // gets how many the work limit left.
  bool BuildTiles(nav_detail::TileBuild& in, int maxTileWork, bool fresh, int& pending, std::string& why);

  std::unique_ptr<nav_detail::SurfaceData> data_;
  std::unique_ptr<nav_detail::TileStore> tileStore_;
  std::unique_ptr<nav_detail::TileBuild> pending_;
  std::unique_ptr<nav_detail::TileBuild> ahead_;
  Ref<Transform> gridAnchor_;
  int tilesBuilt_ = 0;
  int tilesReused_ = 0;
  int pendingTiles_ = 0;
  int aheadTiles_ = 0;
  uint32_t buildVersion_ = 0;
  uint64_t lastInput_ = 0;
};

}  // namespace engine
