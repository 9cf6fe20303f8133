// Shapes: building the mesh a MeshSource names, and the engine's own primitives. Every shape is
// built the same way for the same fields; a game adds its own models through the ShapeRegistry.
//
//   shape     size                               segments / rows             colors (slots)
//   Cube      the box, centred                   -                           body
//   Sphere    the ellipsoid's box, centred       around / rings (segs/2)     body
//   Cylinder  diameters x, z; height y; centred  around                      body
//   Capsule   diameters x, z; height y; centred  around / rings per end      body
//   Cone      base diameters x, z; height y;     around                      body
//             centred, the point at +y
//   Plane     x by z at y = 0, centred, faces    cells along x / along z     body
//             +y; smooth shared vertices, uvs     (rows 0: as segments)
//             0..1 (a water surface moves them)
//   Quad      x by y, centred, faces -z          -                           body
//
// The primitives are flat-shaded (Plane smooth) and white unless `colors` says otherwise; Plane
// and Quad get a back face too when `twoSided` is set. A compound shape names its pieces
// (MeshPart) so a game can move them; a source with `part` set builds that piece alone with its
// pivot at the origin.
#pragma once

#include "engine/render/mesh/Mesh.h"

namespace engine {

// Builds the shape `source` names into `out`; false (and `out` empty) for Asset sources, for an
// index no shape was registered at and for a part the shape does not have. Sizes below 1 mm and
// counts below a shape's minimum are raised to it, so any content gives a valid mesh.
bool BuildMesh(const MeshSource& source, Mesh& out);

// The source as builders see it: every side at least 1 mm and every registered parameter clamped
// into its range. `warn` logs a raised size.
MeshSource InRange(const MeshSource& source, bool warn = false);

// The colour a source gives slot `slot`: its own when set, else the shape's default.
Color SlotColor(const MeshSource& source, size_t slot);

}  // namespace engine
