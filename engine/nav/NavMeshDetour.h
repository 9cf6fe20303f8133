// The Detour side of the nav module, shared by its sources only (Detour's headers are not
// visible outside the engine library): a surface's built mesh and query object, the
// surface frame conversions and the query filter made from an area mask.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <span>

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
