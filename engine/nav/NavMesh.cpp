/*
 * Answers navigation queries in world space on top of Detour, whose meshes live in each surface's
 * local space. A query builds a filter from the area mask and the module's costs, snaps its points
 * to the nearest polygons, runs Detour locally and converts the result back to world space.
 * Surfaces are searched separately, so a path or ray stays on one surface. Path and ray queries
 * share one static scratch buffer and so must not run at the same time. The module keeps the area
 * costs and steps the agents once per Update phase.
 */
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshDetour.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {

using nav_detail::Ptr;

// ---------------------------------------------------------------- Detour helpers

namespace nav_detail {

// toLocal is computed from toWorld, so toWorld must be declared first in the struct. The zero w
// drops the translation from the axes. Scale is taken from the X axis alone and therefore stands
// for all three axes only when the scaling is uniform.
SurfaceFrame::SurfaceFrame(const Transform& t)
    : toWorld(t.localToWorldMatrix()), toLocal(glm::inverse(toWorld)) {
  up = glm::normalize(Vec3(toWorld * Vec4(0, 1, 0, 0)));
  scale = glm::length(Vec3(toWorld * Vec4(1, 0, 0, 0)));
  // Written as a negated test so that NaN is replaced as well as zero; callers divide by scale.
  if (!(scale > 0)) scale = 1;
}

// Only the low 16 bits of the mask count, so -1 includes every flag. Detour area ids are one above
// the engine's: the cost of engine area 2 is stored under id 3, and PolyArea takes the one off
// again.
void MakeFilter(int areaMask, dtQueryFilter& filter) {
  filter.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
  filter.setExcludeFlags(0);
  const NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>();
  for (int a = 0; a < NavArea::kCount; ++a) filter.setAreaCost(a + 1, m ? m->areaCost(a) : 1.0f);
}

// Gives -1 both for a reference the mesh does not know and for Detour area 0, so callers clamp the
// result before shifting by it.
int PolyArea(const dtNavMesh& mesh, dtPolyRef ref) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return -1;
  return static_cast<int>(poly->getArea()) - 1;
}

bool FindNearest(const SurfaceData& data, const Vec3& localPoint, const Vec3& localExtents,
                 const dtQueryFilter& filter, dtPolyRef& ref, Vec3& nearest) {
  ref = 0;
  Vec3 found = localPoint;
  // Detour reports success with a zero reference when no polygon lies in the box, so both are
  // tested. nearest is written only on success.
  if (dtStatusFailed(
          data.query->findNearestPoly(Ptr(localPoint), Ptr(localExtents), &filter, &ref, Ptr(found))) ||
      ref == 0)
    return false;
  nearest = found;
  return true;
}

bool NearestOnSurfaces(std::span<NavMeshSurface* const> surfaces, const Vec3& point, const Vec3& extents,
                       float lift, float maxDistance, const dtQueryFilter& filter, SurfacePoint& found) {
  bool any = false;
  for (NavMeshSurface* s : surfaces) {
    const SurfaceData* data = s ? s->navData() : nullptr;
    if (!data) continue;
    const SurfaceFrame frame(s->transform());
    // lift lowers the point along this surface's own up axis, and the distance below is measured
    // from the lowered point.
    const Vec3 from = lift != 0 ? point - frame.up * lift : point;
    dtPolyRef ref = 0;
    Vec3 nearest;
    // The box is given in world units: a half-size of 2 on a surface scaled by 4 becomes 0.5 in
    // local units.
    if (!FindNearest(*data, frame.ToLocal(from), extents / frame.scale, filter, ref, nearest)) continue;
    const Vec3 world = frame.ToWorld(nearest);
    const float d = glm::distance(world, from);
    // A box reaches further at its corners than along its axes: with half-sizes of 1 a hit can be
    // about 1.73 away, so the radius is checked separately. On equal distances the earlier surface
    // is kept.
    if (d > maxDistance || (any && d >= found.distance)) continue;
    any = true;
    found = {s, ref, nearest, world, frame.up, d};
  }
  return any;
}

// polys must have room for kMaxPathPolys entries. reached is the requested end for a complete
// path, and for a partial one the point of the last polygon closest to it.
NavMeshPathStatus FindPolyPath(const dtNavMeshQuery& query, dtPolyRef startRef, dtPolyRef endRef,
                               const Vec3& start, const Vec3& end, const dtQueryFilter& filter,
                               dtPolyRef* polys, int& count, Vec3& reached) {
  count = 0;
  reached = end;
  const dtStatus found =
      query.findPath(startRef, endRef, Ptr(start), Ptr(end), &filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(found) || count == 0) return NavMeshPathStatus::Invalid;
  // Detour flags a search that never reached the end polygon; one cut short by the buffer ends
  // elsewhere without the flag.
  if (!dtStatusDetail(found, DT_PARTIAL_RESULT) && polys[count - 1] == endRef)
    return NavMeshPathStatus::Complete;
  if (dtStatusFailed(query.closestPointOnPoly(polys[count - 1], Ptr(end), Ptr(reached), nullptr)))
    return NavMeshPathStatus::Invalid;
  return NavMeshPathStatus::Partial;
}

}  // namespace nav_detail

// ---------------------------------------------------------------- NavMeshPath

void NavMeshPath::Clear() {
  status = NavMeshPathStatus::Invalid;
  corners.clear();
}

float NavMeshPath::Length() const {
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

// ---------------------------------------------------------------- queries

namespace {

// Scratch for path queries; the engine runs them on one thread.
struct QueryScratch {
  // straight holds three floats for each corner, so both arrays have room for the same number of
  // entries.
  dtPolyRef polys[nav_detail::kMaxPathPolys];
  float straight[nav_detail::kMaxPathPolys * 3];
};
QueryScratch& Scratch() {
  // Kept static to spare the stack and repeated allocation; each query overwrites the results of
  // the one before.
  static QueryScratch scratch;
  return scratch;
}

NavMeshModule* Module() {
  return Engine::HasCurrent() ? Engine::Current().FindModule<NavMeshModule>() : nullptr;
}

}  // namespace

bool NavMesh::SamplePosition(const Vec3& point, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  NavMeshModule* m = Module();
  // The negated test also rejects NaN. hit has been reset by now, so a failed query leaves no
  // stale values in it.
  if (!m || !(maxDistance > 0)) return false;
  dtQueryFilter filter;
  nav_detail::MakeFilter(areaMask, filter);
  nav_detail::SurfacePoint nearest;
  if (!nav_detail::NearestOnSurfaces(m->surfaces(), point, Vec3(maxDistance), 0, maxDistance, filter,
                                     nearest))
    return false;
  hit.position = nearest.world;
  hit.normal = nearest.up;
  hit.distance = nearest.distance;
  // The mask has the single bit of the area found: area 2 gives 4. An unknown area counts as area
  // 0.
  hit.mask = 1 << std::max(0, nav_detail::PolyArea(*nearest.surface->navData()->mesh, nearest.ref));
  hit.hit = true;
  hit.surface = nearest.surface;
  return true;
}

bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path, int areaMask) {
  path.Clear();
  NavMeshModule* m = Module();
  if (!m) return false;
  dtQueryFilter filter;
  nav_detail::MakeFilter(areaMask, filter);

  // The surface both ends are nearest to.
  NavMeshSurface* surface = nullptr;
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 start, end;
  float best = FLT_MAX;
  for (NavMeshSurface* s : m->surfaces()) {
    const nav_detail::SurfaceData* data = s->navData();
    if (!data) continue;
    const nav_detail::SurfaceFrame frame(s->transform());
    const Vec3 extents = kProjectionExtents / frame.scale;
    dtPolyRef a = 0, b = 0;
    Vec3 pa, pb;
    // Both ends must snap to the same surface, otherwise it is passed over; no path is joined
    // across surfaces.
    if (!nav_detail::FindNearest(*data, frame.ToLocal(from), extents, filter, a, pa) ||
        !nav_detail::FindNearest(*data, frame.ToLocal(to), extents, filter, b, pb))
      continue;
    // The score adds both snapping distances in world units, so surfaces of different scale
    // compare fairly. Offsets of 0.1 and 0.3 (0.4) beat offsets of 0 and 0.5 (0.5).
    const float score = glm::distance(frame.ToWorld(pa), from) + glm::distance(frame.ToWorld(pb), to);
    if (score >= best) continue;
    best = score;
    surface = s;
    startRef = a;
    endRef = b;
    // The snapped points stay in the surface's local space, where the path search below needs
    // them.
    start = pa;
    end = pb;
  }
  if (!surface) return false;

  const dtNavMeshQuery& query = *surface->navData()->query;
  QueryScratch& scratch = Scratch();
  int npolys = 0;
  Vec3 reached;
  NavMeshPathStatus status =
      nav_detail::FindPolyPath(query, startRef, endRef, start, end, filter, scratch.polys, npolys, reached);
  if (status == NavMeshPathStatus::Invalid) return false;
  int ncorners = 0;
  // Pulls the polygon corridor tight into corner points. It aims at reached rather than end,
  // because a partial corridor does not contain the end.
  const dtStatus straight =
      query.findStraightPath(Ptr(start), Ptr(reached), scratch.polys, npolys, scratch.straight, nullptr,
                             nullptr, &ncorners, nav_detail::kMaxPathPolys);
  if (dtStatusFailed(straight) || ncorners == 0) return false;
  // Corners that stop short of the end (a broken corridor, or more corners than room) make
  // the path partial too.
  if (dtStatusDetail(straight, DT_PARTIAL_RESULT) || dtStatusDetail(straight, DT_BUFFER_TOO_SMALL))
    status = NavMeshPathStatus::Partial;
  const nav_detail::SurfaceFrame frame(surface->transform());
  for (int i = 0; i < ncorners; ++i)
    path.corners.push_back(frame.ToWorld(
        Vec3(scratch.straight[i * 3], scratch.straight[i * 3 + 1], scratch.straight[i * 3 + 2])));
  path.status = status;
  return true;
}

// Returns true when the way is blocked, and also when there is no module or no surface near the
// start; in those cases the position stays at from.
bool NavMesh::Raycast(const Vec3& from, const Vec3& to, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  hit.position = from;
  NavMeshModule* m = Module();
  if (!m) return true;
  dtQueryFilter filter;
  nav_detail::MakeFilter(areaMask, filter);
  nav_detail::SurfacePoint nearest;
  // No distance limit is needed, since the projection box already bounds the search.
  if (!nav_detail::NearestOnSurfaces(m->surfaces(), from, kProjectionExtents, 0, FLT_MAX, filter, nearest))
    return true;
  NavMeshSurface* surface = nearest.surface;
  const dtPolyRef startRef = nearest.ref;
  const Vec3 start = nearest.local;

  const nav_detail::SurfaceFrame frame(surface->transform());
  dtNavMeshQuery& query = *surface->navData()->query;
  QueryScratch& scratch = Scratch();
  Vec3 end = frame.ToLocal(to);
  float t = 0;
  Vec3 wallNormal(0);
  int npolys = 0;
  query.raycast(startRef, Ptr(start), Ptr(end), &filter, &t, Ptr(wallNormal), scratch.polys, &npolys,
                nav_detail::kMaxPathPolys);
  // Detour sets t to FLT_MAX when the ray gets through, otherwise to the fraction of the way to
  // the wall. From x = 0 to x = 10 with t = 0.25, the stop is at x = 2.5.
  const bool blocked = t <= 1.0f;
  Vec3 stop = blocked ? start + (end - start) * t : end;
  // The walk is flat: the stop point takes the height of the polygon it ends on.
  if (npolys > 0) {
    // Starts from the present height, so a failed lookup leaves the stop point as it is.
    float h = stop.y;
    if (dtStatusSucceed(query.getPolyHeight(scratch.polys[npolys - 1], Ptr(stop), &h))) stop.y = h;
  }
  hit.position = frame.ToWorld(stop);
  // Measured from the snapped start, not from the caller's point, which may lie off the mesh.
  hit.distance = glm::distance(hit.position, frame.ToWorld(start));
  const Vec3 wall = frame.ToWorldVector(wallNormal);
  // The length test keeps a zero wall vector from being normalized; an unblocked ray reports the
  // surface's up direction instead.
  hit.normal = blocked && glm::length(wall) > 0 ? glm::normalize(wall) : frame.up;
  hit.mask = npolys > 0 ? 1 << std::max(
                              0, nav_detail::PolyArea(*surface->navData()->mesh, scratch.polys[npolys - 1]))
                        : 0;
  hit.hit = blocked;
  hit.surface = surface;
  return blocked;
}

void NavMesh::SetAreaCost(int area, float cost) {
  NavMeshModule::Current().SetAreaCost(area, cost);
}

float NavMesh::GetAreaCost(int area) {
  NavMeshModule* m = Module();
  // These fallbacks repeat the defaults set in the NavMeshModule constructor, so the two must be
  // changed together.
  return m ? m->areaCost(area) : area == NavArea::Jump ? 2.0f : 1.0f;
}

// ---------------------------------------------------------------- module

NavMeshModule::NavMeshModule() {
  std::fill(std::begin(areaCosts_), std::end(areaCosts_), 1.0f);
  areaCosts_[NavArea::Jump] = 2.0f;
}

float NavMeshModule::areaCost(int area) const {
  return area >= 0 && area < NavArea::kCount ? areaCosts_[area] : 1.0f;
}

void NavMeshModule::SetAreaCost(int area, float cost) {
  // Costs are raised to at least 0.001, so a cost of 0 or below still leaves a small positive one.
  // Areas out of range are ignored. A filter copies the costs when it is made, so a change reaches
  // only filters built later.
  if (area >= 0 && area < NavArea::kCount) areaCosts_[area] = std::max(cost, 1e-3f);
}

void NavMeshModule::OnPhase(FramePhase phase) {
  if (phase != FramePhase::Update) return;
  const float dt = Time::deltaTime();
  // Goes by index and reads the size again on each pass, so an agent appended during Simulate
  // would not invalidate the loop and would be stepped in the same frame.
  for (size_t i = 0; i < agents_.size(); ++i) agents_[i]->Simulate(dt);
}

}  // namespace engine
