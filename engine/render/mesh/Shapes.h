// Shapes: the built-in low-poly models a MeshSource names, and what their fields mean. Every
// shape is flat-shaded and vertex-coloured unless said otherwise, and built the same way for the
// same fields (seeded shapes draw from engine::Rng with `seed`).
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
//             0..1 (the sea: waves move them)
//   Quad      x by y, centred, faces -z          -                           body
//   Hull      beam x, depth y (keel to deck),    stations / bilge rows (3)   hull, deck, stripe
//             length z; see HullDeck
//   Mast      lowest yard's length x, height y,  sides / yards (2)           pole, yards
//             pole diameter z; stands on y = 0
//   Sail      width x, height y; hangs from its  cells across / down         cloth
//             top edge at the origin; the belly  (rows 0: as segments)
//             (billow * width) bulges to +z, the
//             one-sided face looks aft (-z); smooth
//   Cannon    width over the wheels x, height    sides of barrel and wheels  iron, carriage, wheels
//             to the barrel's top y, length z;
//             stands on y = 0, muzzle at +z
//   Crate     the box; stands on y = 0           -                           planks, frame
//   Barrel    diameters x, z at the belly,       staves                      staves, hoops
//             height y; stands on y = 0
//   Coin      diameters x, z, thickness y,       around                      face, rim
//             centred, faces +y and -y
//   Island    shore diameters x, z (the radius   around / rings (5)          sand, grass, rock
//             is x / 2), peak height y; the
//             shore and a flat bottom at y = 0
//   Rock      its box; stands on y = 0           - / subdivisions (1, up to 3) stone
//   Humanoid  height y; x and z scale the build  sides of the hat            skin, shirt, pants,
//             (1 = normal); feet on y = 0,                                   hat, boots
//             facing +z; +x is the right side
//   Flag      fly x (from the hoist at x = 0),   cells along x / along y     field
//             hoist y, centred on y = 0; waves
//             of billow * x in z, looks aft; smooth
//
// Sheet shapes (Plane, Quad, Sail, Flag) get a back face too when `twoSided` is set.
// Compound shapes name their pieces (MeshPart) so a game can move them; a source with `part`
// set builds that piece alone with its pivot at the origin:
//   Humanoid: torso (pivot at the hips), head (neck), hat (crown of the head), armL, armR
//             (shoulders), legL, legR (hips). Parent them root > torso > head > hat,
//             torso > arms, root > legs, each placed at its pivot minus its parent's.
//   Cannon:   carriage (origin), barrel (its axis above the carriage; the muzzle is the pivot
//             plus half the length along +z).
//   Mast:     pole (origin), yard0 (the lowest) .. yardN (each at its middle, to hang a sail).
#pragma once

#include <vector>

#include "engine/render/mesh/Mesh.h"

namespace engine {

// Builds the shape `source` names into `out`; false (and `out` empty) for Asset sources and for
// a part the shape does not have. Sizes below 1 mm and counts below a shape's minimum are raised
// to it, so any content gives a valid mesh.
bool BuildMesh(const MeshSource& source, Mesh& out);

// The bulwark above the deck, as a fraction of the depth: the rail stands at
// depth * (1 + kHullBulwark + sheer * u^2), u running from -1 at the transom to 1 at the bow.
inline constexpr float kHullBulwark = 0.3f;

// The walkable deck of a Hull, in the hull's own space: x = 0 on the centre line, y = 0 at the
// keel's lowest point (midships), the transom at z = -length / 2 and the stem at +length / 2.
// The deck top is flat at y = depth (size.y) everywhere inside the bulwarks.
struct HullDeck {
  float height = 0;
  float sternZ = 0, bowZ = 0;  // the deck's ends, inside the transom and the bow
  float wall = 0;              // the bulwarks' thickness: the rail runs from the deck's edge this far out
  // (z, half width) from stern to bow; the outline is straight between them and ends in a point.
  std::vector<Vec2> stations;

  // Half the deck's width at `z`; 0 outside [sternZ, bowZ].
  float HalfWidthAt(float z) const;
  // Whether (x, z) is on the deck at least `margin` from its edge (y is not looked at).
  bool Contains(const Vec3& p, float margin = 0) const;
};

// The deck of a Hull source (any other shape gives an empty deck at height 0).
HullDeck DeckOf(const MeshSource& hull);

// The colour a source gives slot `slot`: its own when set, else the shape's default.
Color SlotColor(const MeshSource& source, size_t slot);

}  // namespace engine
