// The Detour side of the nav module, shared by its sources only (Detour's headers are not
// visible outside the engine library): a surface's built mesh and query object, the
// surface frame conversions and the query filter made from an area mask.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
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

inline const float* Ptr(const Vec3& v) {
  return &v.x;
}
inline float* Ptr(Vec3& v) {
  return &v.x;
}

}  // namespace engine::nav_detail
