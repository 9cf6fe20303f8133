// MeshBuilder: collects flat-shaded facets, smooth grids and named parts into a Mesh, so every
// shape gets its winding, colours, uvs, bounds and index width the same way.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/render/mesh/Mesh.h"

namespace engine {

// One point of a lathe profile: radius and height, and the colour of the band up to the next point.
struct ProfilePoint {
  float r = 0, y = 0;
  Color color;
};

class MeshBuilder {
 public:
  void SetColor(const Color& c) { color_ = c; }
  const Color& color() const { return color_; }
  // Reverses the winding of what follows, for geometry the caller mirrors.
  void SetMirrored(bool mirrored) { mirrored_ = mirrored; }

  // A flat facet, its points counter-clockwise seen from outside; dropped when degenerate.
  void Tri(const Vec3& a, const Vec3& b, const Vec3& c);
  // Four points counter-clockwise seen from outside: one facet when planar, else two.
  void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
  // A planar polygon counter-clockwise seen from outside, fanned about its centroid
  // (so it may be concave as long as the centroid sees every edge).
  void Polygon(std::span<const Vec3> loop);

  // Shared vertices for smooth surfaces (grids): the caller gives the normal and the uv.
  uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv);
  void Triangle(uint32_t a, uint32_t b, uint32_t c);

  // A solid of revolution about +y, flat-shaded: the profile runs from the bottom of the axis up
  // the outside and back to the axis at the top (r = 0 ends close in a point, r > 0 ends need a
  // closing point on the axis). `segments` points around, the first at angle `phase` (radians)
  // from +x towards +z. `place` may scale, turn and move it.
  void Lathe(std::span<const ProfilePoint> profile, int segments, const Mat4& place, float phase = 0);
  // A box with its edges cut by `chamfer`, the faces in the current colour and the cuts in
  // `chamferColor`; a zero chamfer gives a plain box.
  void ChamferBox(const Vec3& min, const Vec3& max, float chamfer, const Color& chamferColor,
                  const Mat4& place = Mat4(1.0f));
  void Box(const Vec3& min, const Vec3& max, const Mat4& place = Mat4(1.0f)) {
    ChamferBox(min, max, 0, color_, place);
  }

  // Everything added until EndPart belongs to the part `name`, which turns about `pivot`.
  void BeginPart(std::string name, const Vec3& pivot);
  void EndPart();

  uint32_t vertexCount() const { return static_cast<uint32_t>(mesh_.positions.size()); }
  // Bounds, smooth normals, the index width and an id; the builder is empty afterwards.
  Mesh Finish();

 private:
  uint32_t FlatVertex(const Vec3& p, const Vec3& n);

  Mesh mesh_;
  std::vector<uint32_t> indices_;
  Color color_ = Color::White();
  bool mirrored_ = false;
  bool inPart_ = false;
};

// The part `name` of `whole` alone, moved so that its pivot is the origin; false when there is none.
bool ExtractPart(const Mesh& whole, std::string_view name, Mesh& out);

// Vertex colour helpers.
Color Shade(const Color& c, float factor);

}  // namespace engine
