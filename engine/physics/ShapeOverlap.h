// Yes/no overlap tests between two posed convex Bullet shapes, for triggers and overlap
// queries: exact for spheres, capsules and boxes among themselves, GJK on the shapes'
// cores (no penetration depth needed) for the rest.
#pragma once

#include <btBulletCollisionCommon.h>

namespace engine::detail {

// Whether the shapes can be tested here (convex); meshes go through Bullet's contact test.
bool CanTestOverlap(const btCollisionShape& shape);

// True when the shapes touch or overlap. Both must pass CanTestOverlap.
bool ShapesOverlap(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                   const btTransform& tb);

}  // namespace engine::detail
