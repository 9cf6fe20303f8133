// GameShapes: the game's built models (hull, mast, sail, flag, cannon, crate, barrel, coin,
// island, rock and the humanoid) in the engine's ShapeRegistry, with the parameters they read,
// and the walkable deck of a hull. Content names them by the names below; what their fields mean:
//
//   shape     size                               segments / rows             colors (slots)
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
//   Sea       x by z at y = 0, centred, faces    cells along x / along z     body
//             +y: the Plane's grid (its cells,    (rows 0: as segments)
//             vertices and uvs) for the cells
//             within reach of the centre, then
//             one band of long cells out to the
//             edge along rays from the centre
//
// Parameters (content fields of a mesh source): "sheer" (hull: rise of the rail at bow and stern,
// a fraction of the depth, 0..2, 0.25), "bow" (hull: fullness of the bow, 0 a fine entry .. 1
// bluff, 0.35), "stern" (hull: transom width, a fraction of the beam, 0.2..1, 0.6), "billow"
// (sail, flag: depth of the belly or wave, a fraction of the width, 0..1, 0.12), "reach" (sea: how
// far from the centre, in metres, the grid keeps its cells, 0..kSeaAll, kSeaAll; where the fog is
// total is far enough, since the band beyond is flat in the fog's colour).
//
// Sail and Flag get a back face too when `twoSided` is set; the Sea never does. Compound shapes
// name their pieces:
//   Humanoid: torso (pivot at the hips), head (neck), hat (crown of the head), armL, armR
//             (shoulders), legL, legR (hips). Parent them root > torso > head > hat,
//             torso > arms, root > legs, each placed at its pivot minus its parent's.
//   Cannon:   carriage (origin), barrel (its axis above the carriage; the muzzle is the pivot
//             plus half the length along +z).
//   Mast:     pole (origin), yard0 (the lowest) .. yardN (each at its middle, to hang a sail).
#pragma once

#include <vector>

#include "engine/render/Renderer.h"

namespace game {

// The handles the registry gave the game's shapes and the slots of their parameters.
struct GameShapes {
  engine::MeshShape hull, mast, sail, flag, cannon, crate, barrel, coin, island, rock, humanoid, sea;
  int sheer = -1, bow = -1, stern = -1, billow = -1, reach = -1;
};

// A Sea's reach that keeps every cell of its grid.
inline constexpr float kSeaAll = 100000.0f;

// Registers the shapes and their parameters on the first call (before any content loads) and
// returns their handles; later calls return the same.
const GameShapes& RegisterShapes();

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
  std::vector<engine::Vec2> stations;

  // Half the deck's width at `z`; 0 outside [sternZ, bowZ].
  float HalfWidthAt(float z) const;
  // Whether (x, z) is on the deck at least `margin` from its edge (y is not looked at).
  bool Contains(const engine::Vec3& p, float margin = 0) const;
};

// The deck of a Hull source (any other shape gives an empty deck at height 0).
HullDeck DeckOf(const engine::MeshSource& hull);

}  // namespace game
