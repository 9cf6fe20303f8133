// The Detour side of the nav module, shared by its sources only (Detour's headers are not
// visible outside the engine library): a surface's built mesh and query object, the
// surface frame conversions and the query filter made from an area mask.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine::nav_detail {

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "polygon ids are stored as 32-bit values");

inline constexpr int kMaxPathPolys = 256;
inline constexpr int kMaxCorners = 8;
inline constexpr int kMaxQueryNodes = 2048;
inline constexpr int kMaxVisited = 16;

struct SurfaceData {
  SurfaceData() = default;
  SurfaceData(const SurfaceData&) = delete;
  SurfaceData& operator=(const SurfaceData&) = delete;
  ~SurfaceData();
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  int polyCount = 0;
  // A tiled mesh: its grid, and per tile (x + z * tilesX) the ground and the voxels of what it holds.
  uint64_t gridKey = 0;
  int tilesX = 0;
  std::vector<std::vector<int32_t>> tileSignatures;
  std::vector<uint64_t> tileVoxels;
  std::vector<int> tilePolys;
};

// Tiles as Detour's builder wrote them, before any mesh linked them, by the voxels they were
// built from (an untiled mesh by its ground): a tile with the same voxels is a copy of one of
// these moved to its place. The store owns these bytes; a mesh gets its own copy of each, since
// Detour writes its links into them.
struct StoredTile {
  uint64_t voxels = 0;
  std::vector<int32_t> signature;    // an untiled surface's whole mesh: its ground, as TileSignature reads it
  float originX = 0, originZ = 0;    // the tile's corner it was built at, surface frame
  std::vector<unsigned char> bytes;  // empty: nothing walkable in the tile
  int polys = 0;
  uint64_t lastUse = 0;
};
// A tile's input (its ground as TileSignature reads it) and the voxels it made.
struct SeenInput {
  std::vector<int32_t> signature;
  uint64_t voxels = 0;
};
struct TileStore {
  std::vector<StoredTile> tiles;
  std::vector<SeenInput> seen;
  size_t nextSeen = 0;
  uint64_t clock = 0;
  uint64_t settings = 0;  // what the stored tiles were built under
};

// A triangle's box across (min x, max x, min z, max z), surface frame.
struct TriangleSpan {
  float minX, maxX, minZ, maxZ;
};

// A tiled build's input, kept while tiles wait to be built.
struct TileBuild {
  std::vector<float> verts;
  std::vector<int> indices;
  std::vector<unsigned char> triAreas;
  Vec3 volMin{0}, volMax{0};
  Vec3 anchor{0};  // surface frame
  bool anchored = false;
  // Built ahead, for ground still on its way (BuildAhead): into `mesh`, the surface's own left alone.
  bool ahead = false;
  std::unique_ptr<SurfaceData> mesh;
  uint64_t input = 0;
  std::vector<TriangleSpan> spans;  // each triangle's box across
  std::vector<char> done;           // per tile: settled by this build
  // A build ahead traces a tile in two halves, one a call: the ground found walkable (of tile
  // `halfSlot`), waiting for its polygons.
  struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  };
  std::unique_ptr<rcCompactHeightfield, CompactDeleter> half;
  size_t halfSlot = 0;
};

// A surface's frame: world ↔ surface-local points and vectors. Agent speeds and query
// distances are in world units; `scale` turns them into the surface's (scale is taken as uniform).
struct SurfaceFrame {
  explicit SurfaceFrame(const Transform& t);
  Vec3 ToLocal(const Vec3& worldPoint) const { return Vec3(toLocal * Vec4(worldPoint, 1.0f)); }
  Vec3 ToWorld(const Vec3& localPoint) const { return Vec3(toWorld * Vec4(localPoint, 1.0f)); }
  Vec3 ToLocalVector(const Vec3& worldVector) const { return Vec3(toLocal * Vec4(worldVector, 0.0f)); }
  Vec3 ToWorldVector(const Vec3& localVector) const { return Vec3(toWorld * Vec4(localVector, 0.0f)); }
  Mat4 toWorld;
  Mat4 toLocal;
  Vec3 up;
  float scale;
};

// Areas in `areaMask` pass, each with its cost from the module.
void MakeFilter(int areaMask, dtQueryFilter& filter);
// The area index of a polygon (NavArea), or -1.
int PolyArea(const dtNavMesh& mesh, dtPolyRef ref);

// The nearest polygon point to `localPoint` within `localExtents` on one surface.
bool FindNearest(const SurfaceData& data, const Vec3& localPoint, const Vec3& localExtents,
                 const dtQueryFilter& filter, dtPolyRef& ref, Vec3& nearest);

// A point on a walkable surface, as the nearest-point search over several surfaces finds it.
struct SurfacePoint {
  NavMeshSurface* surface = nullptr;
  dtPolyRef ref = 0;
  Vec3 local{0};       // on the mesh, in the surface's frame
  Vec3 world{0};       // the same point in world space
  Vec3 up{0};          // the surface's up, world space
  float distance = 0;  // world units from the point searched from
};

// The walkable point nearest `point` on any of `surfaces` (those without a mesh are passed
// over). Each surface is searched within `extents` (world units, per axis) of `point`
// lowered by `lift` along the surface's up (an agent's feet below its transform); a point
// farther than `maxDistance` from there does not count. The nearest wins, the first of
// equals. False, with `found` untouched, when no surface has one.
bool NearestOnSurfaces(std::span<NavMeshSurface* const> surfaces, const Vec3& point, const Vec3& extents,
                       float lift, float maxDistance, const dtQueryFilter& filter, SurfacePoint& found);

// A polygon path over one surface from `start` (on `startRef`) toward `end` (on `endRef`),
// written to `polys` (room for kMaxPathPolys) with its length in `count`. Complete when it
// reaches `endRef`. Partial when Detour reports it cannot (the regions are not connected, or
// the search ran out of room): it then leads to the polygon nearest the end, and `reached`
// is the point on that polygon nearest `end`; otherwise `reached` is `end`. Invalid when the
// search failed.
NavMeshPathStatus FindPolyPath(const dtNavMeshQuery& query, dtPolyRef startRef, dtPolyRef endRef,
                               const Vec3& start, const Vec3& end, const dtQueryFilter& filter,
                               dtPolyRef* polys, int& count, Vec3& reached);

inline const float* Ptr(const Vec3& v) {
  return &v.x;
}
inline float* Ptr(Vec3& v) {
  return &v.x;
}

}  // namespace engine::nav_detail
