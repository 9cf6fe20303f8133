#include "engine/nav/NavMeshSurface.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshDetour.h"

namespace engine {

namespace {

// Recast objects must go back through their own rcFree functions; overloading on the pointer type
// lets one deleter serve all five.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// Beyond this many cells a side a build would take seconds: a coarser cellSize is needed.
constexpr int kMaxGridSide = 4096;
// Regions smaller than this (square units) merge into a neighbour, for fewer, larger polygons.
constexpr float kMergeRegionArea = 2.0f;
// In surface units; the build divides it by cellSize, so cells of 0.5 split border edges longer
// than 24 cells.
constexpr float kMaxEdgeLength = 12.0f;

// The box of the geometry inside the volume, padded a cell so edge triangles rasterize whole;
// its floor on a multiple of the cell height.
bool BuildBounds(const std::vector<float>& verts, const Vec3& volMin, const Vec3& volMax, float cell,
                 float cellHeight, Vec3& bmin, Vec3& bmax) {
  // Starting inverted makes an empty vertex list fail the final test instead of yielding a box.
  Vec3 gmin(std::numeric_limits<float>::max()), gmax(-std::numeric_limits<float>::max());
  for (size_t i = 0; i + 2 < verts.size(); i += 3) {
    Vec3 p(verts[i], verts[i + 1], verts[i + 2]);
    gmin = glm::min(gmin, p);
    gmax = glm::max(gmax, p);
  }
  bmin = glm::max(volMin, gmin - Vec3(cell));
  bmax = glm::min(volMax, gmax + Vec3(cell));
  // For a deck at 0 with cells of 0.1 by 0.05, the lowered geometry lies at -0.025, padding takes
  // it to -0.125 and this floors it to -0.15. Cell boundaries then fall on multiples of 0.05, and
  // the deck rounds up to exactly 0.
  bmin.y = std::floor(bmin.y / cellHeight) * cellHeight;
  return bmin.x < bmax.x && bmin.z < bmax.z && bmin.y <= bmax.y;
}

// The vertices from `firstVertex` on (up to the next run's) map into the surface's frame by `toLocal`.
struct FrameRun {
  size_t firstVertex = 0;
  Mat4 toLocal{1.0f};
};

// The sources that count for `surface`, their triangles in world space: on its layers, under
// it when it collects its children only, and reaching into its volume [volMin, volMax]
// (surface frame; `frameOf(source)` maps the source's world points into it, and `runs` says
// which map each vertex takes).
template <class FrameOf>
void CollectSources(const NavMeshSurface& surface, std::span<NavMeshSource* const> sources,
                    const Vec3& volMin, const Vec3& volMax, FrameOf frameOf, NavMeshGeometry& geometry,
                    std::vector<FrameRun>& runs) {
  runs.clear();
  for (NavMeshSource* source : sources) {
    const int layer = source->gameObject().layer;
    if (layer >= 0 && layer < 32 && !((static_cast<unsigned>(surface.layerMask) >> layer) & 1u)) continue;
    if (surface.collect == NavCollect::Children && !source->transform().IsChildOf(&surface.transform()))
      continue;
    Vec3 wmin, wmax;
    source->GetWorldBounds(wmin, wmax);
    if (wmin.x > wmax.x) continue;  // nothing to add
    const Mat4& toLocal = frameOf(*source);
    Vec3 lmin(std::numeric_limits<float>::max()), lmax(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
      Vec3 c((i & 1) ? wmax.x : wmin.x, (i & 2) ? wmax.y : wmin.y, (i & 4) ? wmax.z : wmin.z);
      Vec3 l(toLocal * Vec4(c, 1.0f));
      lmin = glm::min(lmin, l);
      lmax = glm::max(lmax, l);
    }
    if (glm::any(glm::greaterThan(lmin, volMax)) || glm::any(glm::lessThan(lmax, volMin))) continue;
    if (runs.empty() || runs.back().toLocal != toLocal) runs.push_back({geometry.vertices.size(), toLocal});
    source->CollectTriangles(geometry);
  }
}

// The geometry's vertices in the surface's frame, as Recast reads them (x, y, z flat).
// Voxels round a walkable top up to the next cell boundary. Lowering the geometry half a
// cell, over a grid whose boundaries sit on multiples of cellHeight, puts the mesh exactly
// on tops at such heights (a floor at 0 or 1.5) and within half a cell of any other.
std::vector<float> SurfaceVertices(const NavMeshGeometry& geometry, const std::vector<FrameRun>& runs,
                                   float cellHeight) {
  const float sink = cellHeight * 0.5f;
  std::vector<float> verts;
  verts.reserve(geometry.vertices.size() * 3);
  for (size_t r = 0; r < runs.size(); ++r) {
    const size_t end = r + 1 < runs.size() ? runs[r + 1].firstVertex : geometry.vertices.size();
    for (size_t i = runs[r].firstVertex; i < end; ++i) {
      Vec3 l(runs[r].toLocal * Vec4(geometry.vertices[i], 1.0f));
      verts.insert(verts.end(), {l.x, l.y - sink, l.z});
    }
  }
  return verts;
}

// Each triangle's Recast area: its area type plus one where it faces up within `slope`
// degrees (in the surface's frame) and is of a walkable area, else RC_NULL_AREA.
std::vector<unsigned char> WalkableAreas(const NavMeshGeometry& geometry, const std::vector<float>& verts,
                                         float slope) {
  const size_t triCount = geometry.triangleCount();
  std::vector<unsigned char> triAreas(triCount, RC_NULL_AREA);
  const float minUp = std::cos(std::clamp(slope, 0.0f, 90.0f) * mathf::kDeg2Rad);
  for (size_t t = 0; t < triCount; ++t) {
    const int area = geometry.areas[t];
    if (area < 0 || area >= NavArea::kCount || area == NavArea::NotWalkable) continue;
    auto at = [&](size_t k) {
      const size_t i = static_cast<size_t>(geometry.indices[t * 3 + k]) * 3;
      return Vec3(verts[i], verts[i + 1], verts[i + 2]);
    };
    const Vec3 a = at(0);
    const Vec3 n = glm::cross(at(1) - a, at(2) - a);
    const float len = glm::length(n);
    // A face at the slope limit itself (a 45-degree chamfer) counts as walkable, and stays so
    // under the rounding of a tilted or moved frame.
    if (len > 0 && n.y / len > minUp - 1e-4f) triAreas[t] = static_cast<unsigned char>(area + 1);
  }
  return triAreas;
}

// Recast's settings for `surface`'s agent and voxels over the box [bmin, bmax].
rcConfig RecastConfig(const NavMeshSurface& surface, const Vec3& bmin, const Vec3& bmax) {
  rcConfig cfg{};
  cfg.cs = surface.cellSize;
  cfg.ch = surface.cellHeight;
  cfg.walkableSlopeAngle = surface.agentSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(surface.agentHeight / surface.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(surface.agentClimb / surface.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(surface.agentRadius / surface.cellSize - 1e-4f));
  cfg.maxEdgeLen = static_cast<int>(kMaxEdgeLength / surface.cellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = static_cast<int>(surface.minRegionArea / (surface.cellSize * surface.cellSize));
  cfg.mergeRegionArea = static_cast<int>(kMergeRegionArea / (surface.cellSize * surface.cellSize));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = surface.cellSize * 6;
  cfg.detailSampleMaxError = surface.cellHeight;
  rcVcopy(cfg.bmin, nav_detail::Ptr(bmin));
  rcVcopy(cfg.bmax, nav_detail::Ptr(bmax));
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  return cfg;
}

// Recast's polygon mesh and its detail (heights) mesh.
struct PolyMesh {
  RecastPtr<rcPolyMesh> polys;
  RecastPtr<rcPolyMeshDetail> detail;
};

// Voxelizes the walkable triangles `tris` (indices of triangles, all when null) into `solid`.
bool Rasterize(rcContext& ctx, const rcConfig& cfg, const std::vector<float>& verts,
               const std::vector<int>& indices, const std::vector<unsigned char>& triAreas,
               const std::vector<int>* tris, rcHeightfield& solid) {
  if (!rcCreateHeightfield(&ctx, solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  const int nverts = static_cast<int>(verts.size() / 3);
  if (!tris)
    return rcRasterizeTriangles(&ctx, verts.data(), nverts, indices.data(), triAreas.data(),
                                static_cast<int>(triAreas.size()), solid, cfg.walkableClimb);
  for (int t : *tris)
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, &indices[static_cast<size_t>(t) * 3],
                              &triAreas[static_cast<size_t>(t)], 1, solid, cfg.walkableClimb))
      return false;
  return true;
}

// The first half of tracing a voxelized `solid`: its walkable ground, kept clear of edges and
// walls by the agent's radius; false when a step of Recast failed.
bool TraceGround(rcContext& ctx, const rcConfig& cfg, rcHeightfield& solid, rcCompactHeightfield& chf) {
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, solid);
  return rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid, chf) &&
         rcErodeWalkableArea(&ctx, cfg.walkableRadius, chf) && rcBuildDistanceField(&ctx, chf);
}

// The second half: polygons round that ground (within cfg.borderSize of its edges only as the
// ground around them).
bool TracePolygons(rcContext& ctx, const rcConfig& cfg, rcCompactHeightfield& chf, PolyMesh& out) {
  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  out.polys.reset(rcAllocPolyMesh());
  out.detail.reset(rcAllocPolyMeshDetail());
  rcPolyMesh* pmesh = out.polys.get();
  rcPolyMeshDetail* dmesh = out.detail.get();
  if (!(contours && pmesh && dmesh)) return false;
  return rcBuildRegions(&ctx, chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) &&
         rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh) &&
         rcBuildPolyMeshDetail(&ctx, *pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
}

// Traces polygons round the walkable ground of a voxelized `solid`; false when a step of Recast
// failed.
bool Trace(rcContext& ctx, const rcConfig& cfg, rcHeightfield& solid, PolyMesh& out) {
  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  return chf && TraceGround(ctx, cfg, solid, *chf) && TracePolygons(ctx, cfg, *chf, out);
}

// Voxelizes the walkable triangles and traces polygons round the walkable ground; false when
// a step of Recast failed.
bool RasterizeAndTrace(const rcConfig& cfg, const std::vector<float>& verts, const std::vector<int>& tris,
                       const std::vector<unsigned char>& triAreas, PolyMesh& out) {
  rcContext ctx(false);
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  return solid && Rasterize(ctx, cfg, verts, tris, triAreas, nullptr, *solid) && Trace(ctx, cfg, *solid, out);
}

// ---------------------------------------------------------------- tiles

constexpr uint64_t kFnvBasis = 1469598103934665603ull;
// A word at a time: tiles hash tens of thousands of voxels at each stop.
inline void MixWord(uint64_t& h, uint32_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
}
inline void Mix(uint64_t& h, const void* bytes, size_t n) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint32_t w;
    std::memcpy(&w, b + i, 4);
    MixWord(h, w);
  }
  for (size_t i = n & ~size_t{3}; i < n; ++i) MixWord(h, b[i]);
}
template <class T>
inline void MixValue(uint64_t& h, const T& v) {
  Mix(h, &v, sizeof(T));
}
// How many stored tiles a surface keeps per tile of its grid: ground that comes back in a few
// places (the same dock again, the same shore from a few stopping points).
constexpr size_t kStoredPerTile = 4;
// And how many inputs read before (with their voxels) per tile.
constexpr size_t kSeenPerTile = 8;

// The grid of a tiled surface: tiles of `width` from (originX, originZ), `countX` by `countZ`
// over the volume, heights from `floorY`.
struct TileGrid {
  float originX = 0, originZ = 0, floorY = 0, width = 0;
  int countX = 0, countZ = 0, border = 0;
  uint64_t Key() const {
    uint64_t h = kFnvBasis;
    const float f[] = {originX, originZ, floorY, width};
    Mix(h, f, sizeof(f));
    const int n[] = {countX, countZ, border};
    Mix(h, n, sizeof(n));
    return h;
  }
};

using nav_detail::TriangleSpan;

// Each triangle's box across.
void TriangleSpans(const std::vector<float>& verts, const std::vector<int>& indices, size_t count,
                   std::vector<TriangleSpan>& out) {
  out.resize(count);
  for (size_t t = 0; t < count; ++t) {
    TriangleSpan& b = out[t];
    b.minX = b.minZ = std::numeric_limits<float>::max();
    b.maxX = b.maxZ = -std::numeric_limits<float>::max();
    for (size_t k = 0; k < 3; ++k) {
      const size_t i = static_cast<size_t>(indices[t * 3 + k]) * 3;
      b.minX = std::min(b.minX, verts[i]);
      b.maxX = std::max(b.maxX, verts[i]);
      b.minZ = std::min(b.minZ, verts[i + 2]);
      b.maxZ = std::max(b.maxZ, verts[i + 2]);
    }
  }
}

// The triangles reaching into the box [minX, maxX] x [minZ, maxZ] (surface frame), by index.
void TrianglesOver(const std::vector<TriangleSpan>& spans, float minX, float maxX, float minZ, float maxZ,
                   std::vector<int>& out) {
  out.clear();
  for (size_t t = 0; t < spans.size(); ++t) {
    const TriangleSpan& b = spans[t];
    if (b.maxX >= minX && b.minX <= maxX && b.maxZ >= minZ && b.minZ <= maxZ)
      out.push_back(static_cast<int>(t));
  }
}

// What one tile reads: its triangles cut to the box it voxelizes, [minX, maxX] x [minZ, maxZ],
// relative to its grid corner (cornerX, cornerZ) in hundredths of a voxel (across and up), each
// polygon after a word of its area and corner count. Ground wider than the box (open water)
// reads the same wherever its edges lie outside it.
constexpr float kSignatureSteps = 100;
// Ground that moved less than a quarter of a voxel since a tile was built reads the same: a dock
// come back beside a hair off, a moving floor still settling from its sway.
constexpr int32_t kSignatureTolerance = 25;
// Words below this bias read exactly: polygon words and a whole mesh's grid.
constexpr int32_t kSignatureExactBias = 1 << 28;
void TileSignature(const std::vector<float>& verts, const std::vector<int>& indices,
                   const std::vector<unsigned char>& triAreas, const std::vector<int>& tris, float cornerX,
                   float cornerZ, float minX, float maxX, float minZ, float maxZ, float cellSize,
                   float cellHeight, std::vector<int32_t>& out) {
  out.clear();
  const float toSteps = kSignatureSteps / cellSize;
  const float toStepsUp = kSignatureSteps / cellHeight;
  auto step = [toSteps](float v) { return static_cast<int32_t>(std::lround(v * toSteps)); };
  for (float bound : {minX - cornerX, maxX - cornerX, minZ - cornerZ, maxZ - cornerZ})
    out.push_back(step(bound));
  Vec3 poly[10], next[10];
  for (int t : tris) {
    int n = 3;
    for (int k = 0; k < 3; ++k) {
      const size_t i = static_cast<size_t>(indices[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)]) * 3;
      poly[k] = Vec3(verts[i], verts[i + 1], verts[i + 2]);
    }
    // Cut by each side of the box in turn: (axis, bound, keep the side below it).
    const struct {
      int axis;
      float bound;
      bool below;
    } sides[] = {{0, minX, false}, {0, maxX, true}, {2, minZ, false}, {2, maxZ, true}};
    for (const auto& side : sides) {
      int m = 0;
      for (int k = 0; k < n && m < 9; ++k) {
        const Vec3& p = poly[k];
        const Vec3& q = poly[(k + 1) % n];
        const float dp = side.below ? side.bound - p[side.axis] : p[side.axis] - side.bound;
        const float dq = side.below ? side.bound - q[side.axis] : q[side.axis] - side.bound;
        if (dp >= 0) next[m++] = p;
        if ((dp >= 0) != (dq >= 0)) next[m++] = p + (q - p) * (dp / (dp - dq));
      }
      n = m;
      std::copy(next, next + n, poly);
      if (n == 0) break;
    }
    if (n == 0) continue;
    out.push_back(std::numeric_limits<int32_t>::min() + (n << 8) + triAreas[static_cast<size_t>(t)]);
    for (int k = 0; k < n; ++k) {
      out.push_back(step(poly[k].x - cornerX));
      out.push_back(static_cast<int32_t>(std::lround(poly[k].y * toStepsUp)));
      out.push_back(step(poly[k].z - cornerZ));
    }
  }
}

// The same ground within the tolerance: the same polygons, their corners at most
// kSignatureTolerance apart.
bool SameGround(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const bool header = a[i] < std::numeric_limits<int32_t>::min() + 2 * kSignatureExactBias;
    if (header ? a[i] != b[i] : std::abs(a[i] - b[i]) > kSignatureTolerance) return false;
  }
  return true;
}

// The ground a build ahead was made for, within the tile store's tolerance: the same triangles,
// every corner (and the grid's anchor) less than a quarter of a voxel off.
bool SameInput(const nav_detail::TileBuild& ahead, const std::vector<float>& verts,
               const std::vector<int>& indices, const std::vector<unsigned char>& triAreas, bool anchored,
               const Vec3& anchor, float cellSize, float cellHeight) {
  if (ahead.verts.size() != verts.size() || ahead.indices != indices || ahead.triAreas != triAreas ||
      ahead.anchored != anchored)
    return false;
  const float across = cellSize * static_cast<float>(kSignatureTolerance) / kSignatureSteps;
  const float up = cellHeight * static_cast<float>(kSignatureTolerance) / kSignatureSteps;
  for (size_t i = 0; i < verts.size(); ++i)
    if (std::abs(verts[i] - ahead.verts[i]) >= (i % 3 == 1 ? up : across)) return false;
  return !anchored ||
         (std::abs(anchor.x - ahead.anchor.x) < across && std::abs(anchor.z - ahead.anchor.z) < across);
}

// Ground outside the volume does not count, as for an untiled mesh: the columns of `solid`
// (corner `bmin`) whose middles lie outside it are emptied.
void CullOutside(rcHeightfield& solid, const Vec3& bmin, const Vec3& volMin, const Vec3& volMax,
                 float cellSize) {
  for (int z = 0; z < solid.height; ++z)
    for (int x = 0; x < solid.width; ++x) {
      const float wx = bmin.x + (static_cast<float>(x) + 0.5f) * cellSize;
      const float wz = bmin.z + (static_cast<float>(z) + 0.5f) * cellSize;
      if (wx < volMin.x || wx > volMax.x || wz < volMin.z || wz > volMax.z)
        solid.spans[x + z * solid.width] = nullptr;
    }
}

// The voxels of a tile's heightfield as a number: equal numbers build equal tiles.
uint64_t VoxelKey(uint64_t settings, const rcHeightfield& hf) {
  uint64_t h = settings;
  MixValue(h, hf.width);
  MixValue(h, hf.height);
  for (int i = 0; i < hf.width * hf.height; ++i) {
    if (!hf.spans[i]) continue;
    MixWord(h, static_cast<uint32_t>(i));
    for (const rcSpan* s = hf.spans[i]; s; s = s->next)
      MixWord(h, static_cast<uint32_t>(s->smin) | static_cast<uint32_t>(s->smax) << 13 |
                     static_cast<uint32_t>(s->area) << 26);
  }
  return h;
}

// Moves a tile's data (as Detour's builder wrote it) by `dx`, `dz` and renumbers it to (tx, tz).
// Detour keeps its search tree relative to the tile's corner, so only the corner and the
// vertices move.
void MoveTile(unsigned char* bytes, float dx, float dz, int tx, int tz) {
  auto* header = reinterpret_cast<dtMeshHeader*>(bytes);
  header->x = tx;
  header->y = tz;
  header->bmin[0] += dx;
  header->bmax[0] += dx;
  header->bmin[2] += dz;
  header->bmax[2] += dz;
  unsigned char* at = bytes + dtAlign4(static_cast<int>(sizeof(dtMeshHeader)));
  auto* verts = reinterpret_cast<float*>(at);
  for (int i = 0; i < header->vertCount; ++i) {
    verts[i * 3] += dx;
    verts[i * 3 + 2] += dz;
  }
  at += dtAlign4(static_cast<int>(sizeof(float)) * 3 * header->vertCount);
  at += dtAlign4(static_cast<int>(sizeof(dtPoly)) * header->polyCount);
  at += dtAlign4(static_cast<int>(sizeof(dtLink)) * header->maxLinkCount);
  at += dtAlign4(static_cast<int>(sizeof(dtPolyDetail)) * header->detailMeshCount);
  auto* detail = reinterpret_cast<float*>(at);
  for (int i = 0; i < header->detailVertCount; ++i) {
    detail[i * 3] += dx;
    detail[i * 3 + 2] += dz;
  }
}

// Detour's data for Recast's polygons, as tile (tx, tz) of its mesh; false when Detour refuses
// them (too many for one tile).
bool DetourData(const NavMeshSurface& surface, const rcConfig& cfg, rcPolyMesh& pmesh,
                const rcPolyMeshDetail& dmesh, int tx, int tz, unsigned char** navData, int* navDataSize) {
  // Detour filters by flags: one flag bit per area, so area masks map straight onto them.
  for (int i = 0; i < pmesh.npolys; ++i)
    pmesh.flags[i] = pmesh.areas[i] == RC_NULL_AREA
                         ? 0
                         : static_cast<unsigned short>(1u << static_cast<unsigned>(pmesh.areas[i] - 1));

  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  params.walkableHeight = surface.agentHeight;
  params.walkableRadius = surface.agentRadius;
  params.walkableClimb = surface.agentClimb;
  params.tileX = tx;
  params.tileY = tz;
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  return dtCreateNavMeshData(&params, navData, navDataSize);
}

// A Detour mesh of one tile over a copy of `bytes` moved by `dx`, `dz`, with its query; null with
// `why` set when Detour refuses it.
std::unique_ptr<nav_detail::SurfaceData> SingleTileMesh(const std::vector<unsigned char>& bytes, float dx,
                                                        float dz, std::string& why) {
  auto data = std::make_unique<nav_detail::SurfaceData>();
  data->mesh = dtAllocNavMesh();
  data->query = dtAllocNavMeshQuery();
  auto* copy = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
  if (!copy) {
    why = "out of memory for the mesh";
    return nullptr;
  }
  std::memcpy(copy, bytes.data(), bytes.size());
  MoveTile(copy, dx, dz, 0, 0);
  if (!data->mesh ||
      dtStatusFailed(data->mesh->init(copy, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA))) {
    dtFree(copy);
    why = "the mesh data was refused";
    return nullptr;
  }
  if (!data->query || dtStatusFailed(data->query->init(data->mesh, nav_detail::kMaxQueryNodes))) {
    why = "the mesh query could not start";
    return nullptr;
  }
  return data;
}

// An empty Detour mesh for `grid`'s tiles, with its query; null when Detour refuses it.
std::unique_ptr<nav_detail::SurfaceData> TiledMesh(const TileGrid& grid) {
  dtNavMeshParams params{};
  params.orig[0] = grid.originX;
  params.orig[1] = grid.floorY;
  params.orig[2] = grid.originZ;
  params.tileWidth = grid.width;
  params.tileHeight = grid.width;
  params.maxTiles = grid.countX * grid.countZ;
  const int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(params.maxTiles))));
  params.maxPolys = 1 << std::min(16, 22 - tileBits);
  auto data = std::make_unique<nav_detail::SurfaceData>();
  data->mesh = dtAllocNavMesh();
  data->query = dtAllocNavMeshQuery();
  if (!data->mesh || dtStatusFailed(data->mesh->init(&params)) || !data->query ||
      dtStatusFailed(data->query->init(data->mesh, nav_detail::kMaxQueryNodes)))
    return nullptr;
  data->gridKey = grid.Key();
  data->tilesX = grid.countX;
  const size_t n = static_cast<size_t>(params.maxTiles);
  data->tileSignatures.assign(n, {});
  data->tileVoxels.assign(n, 0);
  data->tilePolys.assign(n, 0);
  return data;
}

}  // namespace

uint64_t NavMeshSurface::InputFingerprint(const std::vector<float>& verts, const std::vector<int>& indices,
                                          const std::vector<unsigned char>& areas) const {
  uint64_t h = kFnvBasis;
  const float settings[] = {agentRadius, agentHeight,   agentClimb, agentSlope, cellSize,
                            cellHeight,  minRegionArea, center.x,   center.y,   center.z,
                            size.x,      size.y,        size.z};
  Mix(h, settings, sizeof(settings));
  Mix(h, verts.data(), verts.size() * sizeof(float));
  Mix(h, indices.data(), indices.size() * sizeof(int));
  Mix(h, areas.data(), areas.size());
  return h;
}

namespace nav_detail {
SurfaceData::~SurfaceData() {
  // The query points into the mesh, so it goes first. Both calls accept null, which a
  // half-finished build relies on.
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}
}  // namespace nav_detail

// Defined here, like the destructor, because the header only forward-declares SurfaceData and
// unique_ptr needs the full type to delete it.
NavMeshSurface::NavMeshSurface() = default;

NavMeshSurface::~NavMeshSurface() {
  if (!Engine::HasCurrent()) return;
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>()) {
    NavMeshModule::RemoveItem(m->surfaces_, this);
    m->SurfacesChanged();
  }
}

void NavMeshSurface::Fields(FieldVisitor& v) {
  v("agentRadius", agentRadius);
  v("agentHeight", agentHeight);
  v("agentClimb", agentClimb);
  v("agentSlope", agentSlope);
  v("cellSize", cellSize);
  v("cellHeight", cellHeight);
  v("minRegionArea", minRegionArea);
  v("center", center);
  v("size", size);
  v("collect", collect);
  v("layerMask", layerMask);
  v("tileSize", tileSize);
}

void NavMeshSurface::OnEnable() {
  NavMeshModule& m = NavMeshModule::Current();
  NavMeshModule::AddUnique(m.surfaces_, this);
  m.SurfacesChanged();
}

void NavMeshSurface::OnDisable() {
  // data_ is kept, so a surface enabled again has its mesh without a rebuild.
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>()) {
    NavMeshModule::RemoveItem(m->surfaces_, this);
    m->SurfacesChanged();
  }
}

bool NavMeshSurface::hasNavMesh() const {
  return data_ != nullptr;
}

int NavMeshSurface::polygonCount() const {
  return data_ ? data_->polyCount : 0;
}

void NavMeshSurface::RemoveData() {
  // Removing nothing leaves the version alone. lastInput_ also survives a removal, which is why
  // BuildNavMesh tests data_ before comparing fingerprints.
  if (!data_) return;
  data_.reset();
  ++buildVersion_;
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>()) m->SurfacesChanged();
}

bool NavMeshSurface::BuildNavMesh() {
  return BuildNavMesh(0);
}

bool NavMeshSurface::ContinueBuild(int maxTileWork) {
  if (!pending_) return true;
  std::string why;
  if (!BuildTiles(*pending_, maxTileWork, false, pendingTiles_, why)) {
    pending_.reset();
    LogWarning("NavMeshSurface '" + gameObject().Path() + "': " + why);
    RemoveData();
    return false;
  }
  if (pendingTiles_ == 0) pending_.reset();
  return true;
}

bool NavMeshSurface::BuildNavMesh(int maxTileWork) {
  pendingTiles_ = 0;
  pending_.reset();
  NavMeshModule& module = NavMeshModule::Current();
  auto refuse = [this](const std::string& why) {
    pending_.reset();
    LogWarning("NavMeshSurface '" + gameObject().Path() + "': " + why);
    RemoveData();
    return false;
  };
  if (!(cellSize > 0) || !(cellHeight > 0) || !(agentHeight > 0) || agentRadius < 0 || agentClimb < 0)
    return refuse(
        "cellSize, cellHeight and agentHeight must be positive, agentRadius and agentClimb not negative");

  const Vec3 half = glm::abs(size) * 0.5f;
  const Vec3 volMin = center - half, volMax = center + half;
  const Mat4 toLocal = transform().worldToLocalMatrix();
  NavMeshGeometry geometry;
  std::vector<FrameRun> runs;
  CollectSources(
      *this, module.sources(), volMin, volMax,
      [&toLocal](const NavMeshSource&) -> const Mat4& { return toLocal; }, geometry, runs);
  const std::vector<float> verts = SurfaceVertices(geometry, runs, cellHeight);
  const std::vector<unsigned char> triAreas = WalkableAreas(geometry, verts, agentSlope);

  // The same input builds the same mesh: a rebuild over unchanged geometry (a floor when only
  // the ground around it opened) keeps the mesh it has, and agents keep their places on it.
  const uint64_t input = InputFingerprint(verts, geometry.indices, triAreas);
  if (tileSize > 0) {
    const Transform* anchor = gridAnchor_.Get();
    const Vec3 anchorLocal = anchor ? Vec3(toLocal * Vec4(anchor->position(), 1.0f)) : Vec3(0);
    // Ground that came to stand where a build ahead expected it takes that mesh whole.
    std::unique_ptr<nav_detail::TileBuild> ahead = std::move(ahead_);
    const bool aheadDone = aheadTiles_ == 0;
    aheadTiles_ = 0;
    if (ahead && aheadDone && ahead->mesh && ahead->mesh->polyCount > 0 &&
        SameInput(*ahead, verts, geometry.indices, triAreas, anchor != nullptr, anchorLocal, cellSize,
                  cellHeight)) {
      data_ = std::move(ahead->mesh);
      lastInput_ = 0;
      ++buildVersion_;
      module.SurfacesChanged();
      return true;
    }
    // What the tiles are built from, kept while some wait for a later ContinueBuild.
    pending_ = std::make_unique<nav_detail::TileBuild>();
    pending_->verts = verts;
    pending_->indices = std::move(geometry.indices);
    pending_->triAreas = triAreas;
    pending_->volMin = volMin;
    pending_->volMax = volMax;
    pending_->input = input;
    if (anchor) {
      pending_->anchored = true;
      pending_->anchor = anchorLocal;
    }
    std::string why;
    if (!BuildTiles(*pending_, maxTileWork, true, pendingTiles_, why)) return refuse(why);
    if (pendingTiles_ == 0) pending_.reset();
    return true;
  }
  if (data_ && input == lastInput_) return true;

  std::string why;
  float dx = 0, dz = 0;
  const nav_detail::StoredTile* mesh =
      StoredMesh(verts, geometry.indices, triAreas, volMin, volMax, dx, dz, why);
  if (!mesh) return refuse(why);
  std::unique_ptr<nav_detail::SurfaceData> data = SingleTileMesh(mesh->bytes, dx, dz, why);
  if (!data) return refuse(why);
  data->polyCount = mesh->polys;

  data_ = std::move(data);
  lastInput_ = input;
  ++buildVersion_;
  module.SurfacesChanged();
  return true;
}

const nav_detail::StoredTile* NavMeshSurface::StoredMesh(const std::vector<float>& verts,
                                                         const std::vector<int>& indices,
                                                         const std::vector<unsigned char>& triAreas,
                                                         const Vec3& volMin, const Vec3& volMax, float& dx,
                                                         float& dz, std::string& why) {
  Vec3 bmin, bmax;
  if (triAreas.empty() || !BuildBounds(verts, volMin, volMax, cellSize, cellHeight, bmin, bmax)) {
    why = "no geometry inside its volume";
    return nullptr;
  }
  const rcConfig cfg = RecastConfig(*this, bmin, bmax);
  if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
    why = "the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
          " cells; use a larger cellSize";
    return nullptr;
  }

  // The same ground as a mesh built before (a quay moored beside again) takes that mesh again.
  if (!tileStore_) tileStore_ = std::make_unique<nav_detail::TileStore>();
  nav_detail::TileStore& store = *tileStore_;
  const uint64_t settings = InputFingerprint({}, {}, {});
  if (store.settings != settings) {
    store.tiles.clear();
    store.settings = settings;
  }
  std::vector<int> all(triAreas.size());
  std::iota(all.begin(), all.end(), 0);
  std::vector<int32_t> signature;
  TileSignature(verts, indices, triAreas, all, bmin.x, bmin.z, bmin.x, bmax.x, bmin.z, bmax.z, cellSize,
                cellHeight, signature);
  // The grid's size and floor are read exactly, as polygon words are.
  for (int v : {cfg.width, cfg.height, static_cast<int>(std::lround(bmin.y / cellHeight))})
    signature.push_back(std::numeric_limits<int32_t>::min() + kSignatureExactBias + v);
  auto found = std::find_if(store.tiles.begin(), store.tiles.end(), [&](const nav_detail::StoredTile& t) {
    return SameGround(signature, t.signature);
  });
  if (found != store.tiles.end()) {
    dx = bmin.x - found->originX;
    dz = bmin.z - found->originZ;
    found->lastUse = ++store.clock;
    ++tilesReused_;
    return &*found;
  }
  PolyMesh pmesh;
  if (!RasterizeAndTrace(cfg, verts, indices, triAreas, pmesh)) {
    why = "building the mesh failed";
    return nullptr;
  }
  if (pmesh.polys->npolys == 0) {
    why = "nothing walkable inside its volume";
    return nullptr;
  }
  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!DetourData(*this, cfg, *pmesh.polys, *pmesh.detail, 0, 0, &navData, &navDataSize)) {
    why = "the mesh is too large for one tile; use a larger cellSize";
    return nullptr;
  }
  nav_detail::StoredTile built;
  built.signature = std::move(signature);
  built.originX = bmin.x;
  built.originZ = bmin.z;
  built.bytes.assign(navData, navData + navDataSize);
  built.polys = pmesh.polys->npolys;
  built.lastUse = ++store.clock;
  dtFree(navData);
  ++tilesBuilt_;
  dx = dz = 0;
  if (store.tiles.size() < kStoredPerTile) {
    store.tiles.push_back(std::move(built));
    return &store.tiles.back();
  }
  auto oldest = std::min_element(
      store.tiles.begin(), store.tiles.end(),
      [](const nav_detail::StoredTile& x, const nav_detail::StoredTile& y) { return x.lastUse < y.lastUse; });
  *oldest = std::move(built);
  return &*oldest;
}

bool NavMeshSurface::BuildAhead(const Transform& moving, const Mat4& movingToSurface,
                                std::span<NavMeshSource* const> joining, int maxTileWork) {
  ahead_.reset();
  aheadTiles_ = 0;
  auto refuse = [this](const std::string& why) {
    ahead_.reset();
    aheadTiles_ = 0;
    LogWarning("NavMeshSurface '" + gameObject().Path() + "': building ahead: " + why);
    return false;
  };
  if (!(cellSize > 0) || !(cellHeight > 0) || !(agentHeight > 0) || agentRadius < 0 || agentClimb < 0)
    return refuse(
        "cellSize, cellHeight and agentHeight must be positive, agentRadius and agentClimb not negative");

  // Sources switched on register after those already on, in the order they are switched on.
  NavMeshModule& module = NavMeshModule::Current();
  std::vector<NavMeshSource*> sources(module.sources().begin(), module.sources().end());
  for (NavMeshSource* source : joining)
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
      sources.push_back(source);

  const Vec3 half = glm::abs(size) * 0.5f;
  const Vec3 volMin = center - half, volMax = center + half;
  const Mat4 toLocal = transform().worldToLocalMatrix();
  const Mat4 movedToLocal = movingToSurface * moving.worldToLocalMatrix();
  auto frameOf = [&](const Transform& t) -> const Mat4& {
    return t.IsChildOf(&moving) ? movedToLocal : toLocal;
  };
  NavMeshGeometry geometry;
  std::vector<FrameRun> runs;
  CollectSources(
      *this, sources, volMin, volMax,
      [&frameOf](const NavMeshSource& source) -> const Mat4& { return frameOf(source.transform()); },
      geometry, runs);
  std::vector<float> verts = SurfaceVertices(geometry, runs, cellHeight);
  std::vector<unsigned char> triAreas = WalkableAreas(geometry, verts, agentSlope);
  std::string why;
  if (tileSize <= 0) {
    // One mesh is one piece of work, whatever the limit.
    float dx = 0, dz = 0;
    if (!StoredMesh(verts, geometry.indices, triAreas, volMin, volMax, dx, dz, why)) return refuse(why);
    return true;
  }
  ahead_ = std::make_unique<nav_detail::TileBuild>();
  ahead_->ahead = true;
  ahead_->verts = std::move(verts);
  ahead_->triAreas = std::move(triAreas);
  ahead_->indices = std::move(geometry.indices);
  ahead_->volMin = volMin;
  ahead_->volMax = volMax;
  if (const Transform* anchor = gridAnchor_.Get()) {
    ahead_->anchored = true;
    ahead_->anchor = Vec3(frameOf(*anchor) * Vec4(anchor->position(), 1.0f));
  }
  if (!BuildTiles(*ahead_, maxTileWork, true, aheadTiles_, why)) return refuse(why);
  return true;
}

bool NavMeshSurface::ContinueAhead(int maxTileWork) {
  if (!ahead_ || aheadTiles_ == 0) return true;
  std::string why;
  if (!BuildTiles(*ahead_, maxTileWork, false, aheadTiles_, why)) {
    ahead_.reset();
    aheadTiles_ = 0;
    LogWarning("NavMeshSurface '" + gameObject().Path() + "': building ahead: " + why);
    return false;
  }
  return true;
}

void NavMeshSurface::SetGridAnchor(const Transform* anchor) {
  gridAnchor_ = anchor;
}

bool NavMeshSurface::BuildTiles(nav_detail::TileBuild& in, int maxTileWork, bool fresh, int& pending,
                                std::string& why) {
  constexpr int kMaxTiles = 1024;
  TileGrid grid;
  grid.width = static_cast<float>(tileSize) * cellSize;
  grid.border = static_cast<int>(std::ceil(agentRadius / cellSize - 1e-4f)) + 3;
  grid.floorY = std::floor(in.volMin.y / cellHeight) * cellHeight;
  grid.originX = in.volMin.x;
  grid.originZ = in.volMin.z;
  if (in.anchored) {
    // The tile corner at or below the volume's that lies a whole number of tiles from the anchor.
    grid.originX = in.anchor.x - std::ceil((in.anchor.x - in.volMin.x) / grid.width) * grid.width;
    grid.originZ = in.anchor.z - std::ceil((in.anchor.z - in.volMin.z) / grid.width) * grid.width;
  }
  grid.countX = std::max(1, static_cast<int>(std::ceil((in.volMax.x - grid.originX) / grid.width)));
  grid.countZ = std::max(1, static_cast<int>(std::ceil((in.volMax.z - grid.originZ) / grid.width)));
  if (grid.countX * grid.countZ > kMaxTiles) {
    why = "the volume spans more than " + std::to_string(kMaxTiles) + " tiles; use a larger tileSize";
    return false;
  }
  // A build ahead fills a mesh of its own, for the stop to take whole.
  std::unique_ptr<nav_detail::SurfaceData>& mesh = in.ahead ? in.mesh : data_;
  uint64_t whole = in.input;
  MixValue(whole, grid.Key());
  if (!in.ahead && fresh && mesh && mesh->gridKey == grid.Key() && whole == lastInput_) return true;

  bool changed = false;
  if (!mesh || mesh->gridKey != grid.Key()) {
    mesh = TiledMesh(grid);
    if (!mesh) {
      why = "the tiled mesh could not start";
      return false;
    }
    changed = true;
  }
  if (!tileStore_) tileStore_ = std::make_unique<nav_detail::TileStore>();
  nav_detail::TileStore& store = *tileStore_;

  // Everything besides the triangles that shapes a tile: equal voxels under equal settings build
  // equal tiles.
  uint64_t settings = kFnvBasis;
  const float fs[] = {agentRadius, agentHeight,   agentClimb,  agentSlope, cellSize,
                      cellHeight,  minRegionArea, grid.floorY, in.volMax.y};
  Mix(settings, fs, sizeof(fs));
  MixValue(settings, tileSize);
  MixValue(settings, grid.border);
  if (store.settings != settings) {
    store.tiles.clear();
    store.seen.clear();
    store.settings = settings;
  }

  const int budget = maxTileWork > 0 ? maxTileWork : std::numeric_limits<int>::max();
  int work = 0;
  pending = 0;
  const size_t tileCount = static_cast<size_t>(grid.countX * grid.countZ);
  rcContext ctx(false);
  std::vector<int> tris;
  std::vector<int32_t> signature;
  if (in.spans.empty()) TriangleSpans(in.verts, in.indices, in.triAreas.size(), in.spans);
  if (fresh || in.done.size() != tileCount) in.done.assign(tileCount, 0);
  const std::vector<TriangleSpan>& spans = in.spans;
  const float pad = static_cast<float>(grid.border) * cellSize;
  for (int tz = 0; tz < grid.countZ; ++tz) {
    for (int tx = 0; tx < grid.countX; ++tx) {
      const size_t slot = static_cast<size_t>(tx + tz * grid.countX);
      if (in.done[slot]) continue;
      // Ahead of its stop nothing is urgent: a tile taken from the store counts as work too.
      if (in.ahead && work >= budget) {
        ++pending;
        continue;
      }
      const float cx = grid.originX + static_cast<float>(tx) * grid.width;
      const float cz = grid.originZ + static_cast<float>(tz) * grid.width;
      const Vec3 bmin(cx - pad, grid.floorY, cz - pad);
      const Vec3 bmax(cx + grid.width + pad, in.volMax.y, cz + grid.width + pad);
      TrianglesOver(spans, bmin.x, bmax.x, bmin.z, bmax.z, tris);
      TileSignature(in.verts, in.indices, in.triAreas, tris, bmin.x, bmin.z, std::max(bmin.x, in.volMin.x),
                    std::min(bmax.x, in.volMax.x), std::max(bmin.z, in.volMin.z),
                    std::min(bmax.z, in.volMax.z), cellSize, cellHeight, signature);
      if (mesh->tileVoxels[slot] != 0 && SameGround(signature, mesh->tileSignatures[slot])) {
        in.done[slot] = 1;
        continue;
      }

      rcConfig cfg = RecastConfig(*this, bmin, bmax);
      cfg.tileSize = tileSize;
      cfg.borderSize = grid.border;
      cfg.width = cfg.height = tileSize + 2 * grid.border;
      RecastPtr<rcHeightfield> solid;
      auto voxelize = [&] {
        solid.reset(rcAllocHeightfield());
        if (!solid || !Rasterize(ctx, cfg, in.verts, in.indices, in.triAreas, &tris, *solid)) return false;
        CullOutside(*solid, bmin, in.volMin, in.volMax, cellSize);
        return true;
      };
      // Ground read before: its voxels are known without voxelizing it again.
      uint64_t voxels = settings;  // no triangles: nothing to walk
      if (!tris.empty()) {
        auto seen = std::find_if(store.seen.begin(), store.seen.end(), [&](const nav_detail::SeenInput& e) {
          return SameGround(signature, e.signature);
        });
        if (seen != store.seen.end()) {
          voxels = seen->voxels;
        } else {
          if (work >= budget) {
            ++pending;
            continue;
          }
          ++work;
          if (!voxelize()) {
            why = "voxelizing a tile failed";
            return false;
          }
          voxels = VoxelKey(settings, *solid);
          nav_detail::SeenInput entry{signature, voxels};
          if (store.seen.size() < kSeenPerTile * tileCount)
            store.seen.push_back(std::move(entry));
          else
            store.seen[store.nextSeen++ % store.seen.size()] = std::move(entry);
        }
      }
      auto found = std::find_if(store.tiles.begin(), store.tiles.end(),
                                [voxels](const nav_detail::StoredTile& t) { return t.voxels == voxels; });
      if (voxels != settings && found == store.tiles.end()) {
        // Ahead of the stop a new tile takes three calls: its voxels, its ground, its polygons.
        if (in.ahead && !(in.half && in.halfSlot == slot) && work < budget) {
          ++work;
          if (!solid && !voxelize()) {
            why = "voxelizing a tile failed";
            return false;
          }
          in.half.reset(rcAllocCompactHeightfield());
          in.halfSlot = slot;
          if (!in.half || !TraceGround(ctx, cfg, *solid, *in.half)) {
            why = "building a tile failed";
            return false;
          }
        }
        if (work >= budget) {
          ++pending;
          continue;
        }
      }
      in.done[slot] = 1;
      mesh->tileSignatures[slot] = signature;
      if (voxels == mesh->tileVoxels[slot]) continue;
      if (const dtTileRef old = mesh->mesh->getTileRefAt(tx, tz, 0))
        mesh->mesh->removeTile(old, nullptr, nullptr);
      mesh->tileVoxels[slot] = voxels;
      mesh->tilePolys[slot] = 0;
      changed = true;
      if (voxels == settings) continue;

      if (found == store.tiles.end()) {
        ++work;
        const bool halfDone = in.half && in.halfSlot == slot;
        if (!halfDone && !solid && !voxelize()) {
          why = "voxelizing a tile failed";
          return false;
        }
        PolyMesh pmesh;
        const bool traced =
            halfDone ? TracePolygons(ctx, cfg, *in.half, pmesh) : Trace(ctx, cfg, *solid, pmesh);
        in.half.reset();
        if (!traced) {
          why = "building a tile failed";
          return false;
        }
        ++tilesBuilt_;
        nav_detail::StoredTile built;
        built.voxels = voxels;
        built.originX = cx;
        built.originZ = cz;
        if (pmesh.polys->npolys > 0) {
          unsigned char* navData = nullptr;
          int navDataSize = 0;
          if (!DetourData(*this, cfg, *pmesh.polys, *pmesh.detail, tx, tz, &navData, &navDataSize)) {
            why = "a tile holds too many polygons; use a smaller tileSize";
            return false;
          }
          built.bytes.assign(navData, navData + navDataSize);
          built.polys = pmesh.polys->npolys;
          dtFree(navData);
        }
        // A full store forgets the tile it used least lately.
        if (store.tiles.size() >= kStoredPerTile * tileCount) {
          auto oldest =
              std::min_element(store.tiles.begin(), store.tiles.end(),
                               [](const nav_detail::StoredTile& a, const nav_detail::StoredTile& b) {
                                 return a.lastUse < b.lastUse;
                               });
          *oldest = std::move(built);
          found = oldest;
        } else {
          store.tiles.push_back(std::move(built));
          found = store.tiles.end() - 1;
        }
      } else if (in.ahead) {
        ++work;
      } else {
        ++tilesReused_;
      }
      found->lastUse = ++store.clock;
      if (found->bytes.empty()) continue;
      const int size = static_cast<int>(found->bytes.size());
      auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
      if (!copy) {
        why = "out of memory for a tile";
        return false;
      }
      std::memcpy(copy, found->bytes.data(), found->bytes.size());
      MoveTile(copy, cx - found->originX, cz - found->originZ, tx, tz);
      if (dtStatusFailed(mesh->mesh->addTile(copy, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(copy);
        why = "a tile was refused";
        return false;
      }
      mesh->tilePolys[slot] = found->polys;
    }
  }
  mesh->polyCount = 0;
  for (int n : mesh->tilePolys) mesh->polyCount += n;
  if (in.ahead) return true;
  if (mesh->polyCount == 0 && pending == 0) {
    why = "nothing walkable inside its volume";
    return false;
  }
  lastInput_ = pending == 0 ? whole : 0;
  if (changed) {
    ++buildVersion_;
    NavMeshModule::Current().SurfacesChanged();
  }
  return true;
}

void NavMeshSurface::GetTriangulation(std::vector<Vec3>& vertices, std::vector<int>& indices,
                                      std::vector<int>* areas) const {
  vertices.clear();
  indices.clear();
  if (areas) areas->clear();
  if (!data_) return;
  const dtNavMesh& mesh = *data_->mesh;
  const Mat4& toWorld = transform().localToWorldMatrix();
  for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = mesh.getTile(ti);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      // Off-mesh connections are links without a surface and have no detail mesh to read.
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& pd = tile->detailMeshes[i];
      for (int j = 0; j < pd.triCount; ++j) {
        // Each detail triangle takes four bytes: three vertex indices and one of edge flags.
        const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
          // Indices below vertCount name the polygon's own corners and the rest its extra detail
          // vertices: with 4 corners, index 5 is the second extra one.
          const float* v = t[k] < poly.vertCount
                               ? &tile->verts[poly.verts[t[k]] * 3]
                               : &tile->detailVerts[(pd.vertBase + (t[k] - poly.vertCount)) * 3];
          p[k] = Vec3(v[0], v[1], v[2]);
        }
        // Report each triangle facing up in the surface's frame, as sources are wound.
        if (glm::cross(p[1] - p[0], p[2] - p[0]).y < 0) std::swap(p[1], p[2]);
        // Corners are not shared between triangles, so the output holds three vertices for each
        // and the indices simply count up.
        for (const Vec3& q : p) {
          indices.push_back(static_cast<int>(vertices.size()));
          vertices.push_back(Vec3(toWorld * Vec4(q, 1.0f)));
        }
        // Undoes the shift by one made during the build, giving back the NavArea index.
        if (areas) areas->push_back(poly.getArea() - 1);
      }
    }
  }
}

}  // namespace engine
