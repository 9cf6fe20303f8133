#include "engine/nav/NavMeshSurface.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshDetour.h"

namespace engine {

namespace {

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
constexpr float kMaxEdgeLength = 12.0f;

// The box of the geometry inside the volume, padded a cell so edge triangles rasterize whole;
// its floor on a multiple of the cell height.
bool BuildBounds(const std::vector<float>& verts, const Vec3& volMin, const Vec3& volMax, float cell,
                 float cellHeight, Vec3& bmin, Vec3& bmax) {
  Vec3 gmin(std::numeric_limits<float>::max()), gmax(-std::numeric_limits<float>::max());
  for (size_t i = 0; i + 2 < verts.size(); i += 3) {
    Vec3 p(verts[i], verts[i + 1], verts[i + 2]);
    gmin = glm::min(gmin, p);
    gmax = glm::max(gmax, p);
  }
  bmin = glm::max(volMin, gmin - Vec3(cell));
  bmax = glm::min(volMax, gmax + Vec3(cell));
  bmin.y = std::floor(bmin.y / cellHeight) * cellHeight;
  return bmin.x < bmax.x && bmin.z < bmax.z && bmin.y <= bmax.y;
}

// The sources that count for `surface`, their triangles in world space: on its layers, under
// it when it collects its children only, and reaching into its volume [volMin, volMax]
// (surface frame; `toLocal` maps world points into it).
void CollectSources(const NavMeshSurface& surface, std::span<NavMeshSource* const> sources,
                    const Vec3& volMin, const Vec3& volMax, const Mat4& toLocal, NavMeshGeometry& geometry) {
  for (NavMeshSource* source : sources) {
    const int layer = source->gameObject().layer;
    if (layer >= 0 && layer < 32 && !((static_cast<unsigned>(surface.layerMask) >> layer) & 1u)) continue;
    if (surface.collect == NavCollect::Children && !source->transform().IsChildOf(&surface.transform()))
      continue;
    Vec3 wmin, wmax;
    source->GetWorldBounds(wmin, wmax);
    if (wmin.x > wmax.x) continue;  // nothing to add
    Vec3 lmin(std::numeric_limits<float>::max()), lmax(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
      Vec3 c((i & 1) ? wmax.x : wmin.x, (i & 2) ? wmax.y : wmin.y, (i & 4) ? wmax.z : wmin.z);
      Vec3 l(toLocal * Vec4(c, 1.0f));
      lmin = glm::min(lmin, l);
      lmax = glm::max(lmax, l);
    }
    if (glm::any(glm::greaterThan(lmin, volMax)) || glm::any(glm::lessThan(lmax, volMin))) continue;
    source->CollectTriangles(geometry);
  }
}

// The geometry's vertices in the surface's frame, as Recast reads them (x, y, z flat).
// Voxels round a walkable top up to the next cell boundary. Lowering the geometry half a
// cell, over a grid whose boundaries sit on multiples of cellHeight, puts the mesh exactly
// on tops at such heights (a floor at 0 or 1.5) and within half a cell of any other.
std::vector<float> SurfaceVertices(const NavMeshGeometry& geometry, const Mat4& toLocal, float cellHeight) {
  const float sink = cellHeight * 0.5f;
  std::vector<float> verts;
  verts.reserve(geometry.vertices.size() * 3);
  for (const Vec3& w : geometry.vertices) {
    Vec3 l(toLocal * Vec4(w, 1.0f));
    verts.insert(verts.end(), {l.x, l.y - sink, l.z});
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
    if (len > 0 && n.y / len > minUp - 1e-6f) triAreas[t] = static_cast<unsigned char>(area + 1);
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

// Voxelizes the walkable triangles and traces polygons round the walkable ground; false when
// a step of Recast failed.
bool RasterizeAndTrace(const rcConfig& cfg, const std::vector<float>& verts, const std::vector<int>& tris,
                       const std::vector<unsigned char>& triAreas, PolyMesh& out) {
  rcContext ctx(false);
  const int nverts = static_cast<int>(verts.size() / 3);
  const int ntris = static_cast<int>(triAreas.size());
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  out.polys.reset(rcAllocPolyMesh());
  out.detail.reset(rcAllocPolyMeshDetail());
  rcPolyMesh* pmesh = out.polys.get();
  rcPolyMeshDetail* dmesh = out.detail.get();
  bool ok = solid && chf && contours && pmesh && dmesh &&
            rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
            rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), triAreas.data(), ntris, *solid,
                                 cfg.walkableClimb);
  if (!ok) return false;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  return rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) &&
         rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) && rcBuildDistanceField(&ctx, *chf) &&
         rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) &&
         rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh) &&
         rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
}

// Detour's mesh and query over Recast's polygons; null with `why` set when Detour refuses them.
std::unique_ptr<nav_detail::SurfaceData> DetourMesh(const NavMeshSurface& surface, const rcConfig& cfg,
                                                    rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh,
                                                    std::string& why) {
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
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
    why = "the mesh is too large for one tile; use a larger cellSize";
    return nullptr;
  }
  auto data = std::make_unique<nav_detail::SurfaceData>();
  data->mesh = dtAllocNavMesh();
  data->query = dtAllocNavMeshQuery();
  if (!data->mesh || dtStatusFailed(data->mesh->init(navData, navDataSize, DT_TILE_FREE_DATA))) {
    dtFree(navData);
    why = "the mesh data was refused";
    return nullptr;
  }
  if (!data->query || dtStatusFailed(data->query->init(data->mesh, nav_detail::kMaxQueryNodes))) {
    why = "the mesh query could not start";
    return nullptr;
  }
  data->polyCount = pmesh.npolys;
  return data;
}

}  // namespace

uint64_t NavMeshSurface::InputFingerprint(const std::vector<float>& verts, const std::vector<int>& indices,
                                          const std::vector<unsigned char>& areas) const {
  // FNV-1a over the bytes of everything a build reads.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* bytes, size_t n) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  const float settings[] = {agentRadius, agentHeight,   agentClimb, agentSlope, cellSize,
                            cellHeight,  minRegionArea, center.x,   center.y,   center.z,
                            size.x,      size.y,        size.z};
  mix(settings, sizeof(settings));
  mix(verts.data(), verts.size() * sizeof(float));
  mix(indices.data(), indices.size() * sizeof(int));
  mix(areas.data(), areas.size());
  return h;
}

namespace nav_detail {
SurfaceData::~SurfaceData() {
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}
}  // namespace nav_detail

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
}

void NavMeshSurface::OnEnable() {
  NavMeshModule& m = NavMeshModule::Current();
  NavMeshModule::AddUnique(m.surfaces_, this);
  m.SurfacesChanged();
}

void NavMeshSurface::OnDisable() {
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
  if (!data_) return;
  data_.reset();
  ++buildVersion_;
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>()) m->SurfacesChanged();
}

bool NavMeshSurface::BuildNavMesh() {
  NavMeshModule& module = NavMeshModule::Current();
  auto refuse = [this](const std::string& why) {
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
  CollectSources(*this, module.sources(), volMin, volMax, toLocal, geometry);
  const std::vector<float> verts = SurfaceVertices(geometry, toLocal, cellHeight);
  const std::vector<unsigned char> triAreas = WalkableAreas(geometry, verts, agentSlope);

  // The same input builds the same mesh: a rebuild over unchanged geometry (a floor when only
  // the ground around it opened) keeps the mesh it has, and agents keep their places on it.
  const uint64_t input = InputFingerprint(verts, geometry.indices, triAreas);
  if (data_ && input == lastInput_) return true;

  Vec3 bmin, bmax;
  if (triAreas.empty() || !BuildBounds(verts, volMin, volMax, cellSize, cellHeight, bmin, bmax))
    return refuse("no geometry inside its volume");
  const rcConfig cfg = RecastConfig(*this, bmin, bmax);
  if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide)
    return refuse("the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                  " cells; use a larger cellSize");

  PolyMesh pmesh;
  if (!RasterizeAndTrace(cfg, verts, geometry.indices, triAreas, pmesh))
    return refuse("building the mesh failed");
  if (pmesh.polys->npolys == 0) return refuse("nothing walkable inside its volume");
  std::string why;
  std::unique_ptr<nav_detail::SurfaceData> data = DetourMesh(*this, cfg, *pmesh.polys, *pmesh.detail, why);
  if (!data) return refuse(why);

  data_ = std::move(data);
  lastInput_ = input;
  ++buildVersion_;
  module.SurfacesChanged();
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
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& pd = tile->detailMeshes[i];
      for (int j = 0; j < pd.triCount; ++j) {
        const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
          const float* v = t[k] < poly.vertCount
                               ? &tile->verts[poly.verts[t[k]] * 3]
                               : &tile->detailVerts[(pd.vertBase + (t[k] - poly.vertCount)) * 3];
          p[k] = Vec3(v[0], v[1], v[2]);
        }
        // Report each triangle facing up in the surface's frame, as sources are wound.
        if (glm::cross(p[1] - p[0], p[2] - p[0]).y < 0) std::swap(p[1], p[2]);
        for (const Vec3& q : p) {
          indices.push_back(static_cast<int>(vertices.size()));
          vertices.push_back(Vec3(toWorld * Vec4(q, 1.0f)));
        }
        if (areas) areas->push_back(poly.getArea() - 1);
      }
    }
  }
}

}  // namespace engine
