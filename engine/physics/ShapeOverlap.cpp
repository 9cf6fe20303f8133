/*
 * Answers whether two posed convex shapes touch, without contact points or depth. ShapesOverlap
 * first swaps the pair so the lower Rank comes first, which leaves one order of each mixed pair to
 * handle. Pairs of spheres, capsules and boxes go to closed-form distance or axis tests, except
 * capsule against box, which joins the remaining shapes in ConvexCores. There GJK measures the gap
 * between cores and compares it with the radii. The functions share no state, and touching counts
 * as overlap throughout.
 */
#include "engine/physics/ShapeOverlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

struct Segment {
  btVector3 p, q;
};

// The capsule's core line in world space, without the round caps: getHalfHeight covers just the
// cylindrical part, so callers must add the radius themselves. A half height of 1 on axis Y at the
// origin gives (0,-1,0) to (0,1,0).
Segment CapsuleSegment(const btCapsuleShape& c, const btTransform& t) {
  btVector3 half(0, 0, 0);
  half[c.getUpAxis()] = c.getHalfHeight();
  btVector3 axis = t.getBasis() * half;
  return {t.getOrigin() - axis, t.getOrigin() + axis};
}

btScalar PointSegmentDistance2(const btVector3& x, const Segment& s) {
  btVector3 d = s.q - s.p;
  btScalar len2 = d.length2();
  // A zero-length segment, from a capsule with no cylindrical part, would divide by zero; t = 0
  // then measures to its single point.
  btScalar t = len2 > 0 ? std::clamp((x - s.p).dot(d) / len2, btScalar(0), btScalar(1)) : btScalar(0);
  return (s.p + d * t - x).length2();
}

// Squared distance between two segments (closest points clamped to both).
btScalar SegmentSegmentDistance2(const Segment& a, const Segment& b) {
  btVector3 d1 = a.q - a.p, d2 = b.q - b.p, r = a.p - b.p;
  btScalar e1 = d1.length2(), e2 = d2.length2(), f = d2.dot(r);
  btScalar s = 0, t = 0;
  const btScalar eps = btScalar(1e-12);
  // Segments shorter than eps are treated as points, which keeps e1 and e2 out of the divisions
  // below when they are near zero.
  if (e1 <= eps && e2 <= eps) return r.length2();
  if (e1 <= eps) {
    t = std::clamp(f / e2, btScalar(0), btScalar(1));
  } else {
    btScalar c = d1.dot(r);
    if (e2 <= eps) {
      s = std::clamp(-c / e1, btScalar(0), btScalar(1));
    } else {
      btScalar bb = d1.dot(d2);
      btScalar denom = e1 * e2 - bb * bb;
      // Parallel segments have denom near zero and no unique closest pair, so s starts at 0 and
      // the clamping of t corrects it. For a = (0,0,0)-(2,0,0) and b = (3,1,0)-(5,1,0), t comes
      // out as -1.5, is set to 0, and s becomes 6/4 clamped to 1, giving a squared distance of 2.
      s = denom > eps ? std::clamp((bb * f - c * e2) / denom, btScalar(0), btScalar(1)) : btScalar(0);
      t = (bb * s + f) / e2;
      if (t < 0) {
        t = 0;
        // Moving t to an end of b makes the old s stale, so s is solved again for that fixed
        // endpoint.
        s = std::clamp(-c / e1, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((bb - c) / e1, btScalar(0), btScalar(1));
      }
    }
  }
  return (a.p + d1 * s - (b.p + d2 * t)).length2();
}

bool SphereBox(const btVector3& centre, btScalar r, const btBoxShape& box, const btTransform& tb) {
  // In the box's own frame the closest box point is a clamp per axis. A centre inside the box
  // clamps to itself, so the distance is 0 and the test passes.
  btVector3 p = tb.invXform(centre);
  btVector3 h = box.getHalfExtentsWithMargin();
  btVector3 q(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
              std::clamp(p.z(), -h.z(), h.z()));
  return (p - q).length2() <= r * r;
}

// Separating-axis test of two oriented boxes.
bool BoxBox(const btBoxShape& a, const btTransform& ta, const btBoxShape& b, const btTransform& tb) {
  btVector3 ha = a.getHalfExtentsWithMargin(), hb = b.getHalfExtentsWithMargin();
  btMatrix3x3 ra = ta.getBasis(), rb = tb.getBasis();
  btScalar rot[3][3], absRot[3][3];
  const btScalar eps = btScalar(1e-6);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      rot[i][j] = ra.getColumn(i).dot(rb.getColumn(j));
      // When two edges are nearly parallel their cross product almost vanishes, and rounding noise
      // could pass for a separation. The added eps keeps the radii above that noise, at the price
      // of counting tiny gaps as contact: about 3e-6 for aligned boxes with half extents of 1.
      absRot[i][j] = std::fabs(rot[i][j]) + eps;
    }
  }
  btVector3 d = tb.getOrigin() - ta.getOrigin();
  // The centre offset in a's axes; the later tests reuse it through rot instead of projecting in
  // world space again.
  btScalar t[3] = {d.dot(ra.getColumn(0)), d.dot(ra.getColumn(1)), d.dot(ra.getColumn(2))};
  for (int i = 0; i < 3; ++i) {
    btScalar rA = ha[i];
    btScalar rB = hb[0] * absRot[i][0] + hb[1] * absRot[i][1] + hb[2] * absRot[i][2];
    if (std::fabs(t[i]) > rA + rB) return false;
  }
  for (int j = 0; j < 3; ++j) {
    btScalar rA = ha[0] * absRot[0][j] + ha[1] * absRot[1][j] + ha[2] * absRot[2][j];
    btScalar rB = hb[j];
    if (std::fabs(t[0] * rot[0][j] + t[1] * rot[1][j] + t[2] * rot[2][j]) > rA + rB) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // The axis here is a's edge i crossed with b's edge j. It isn't normalised, because both
      // radii and the projected offset scale by the same length.
      btScalar rA = ha[i1] * absRot[i2][j] + ha[i2] * absRot[i1][j];
      btScalar rB = hb[j1] * absRot[i][j2] + hb[j2] * absRot[i][j1];
      if (std::fabs(t[i2] * rot[i1][j] - t[i1] * rot[i2][j]) > rA + rB) return false;
    }
  }
  return true;
}

// How far a shape's true surface lies beyond the core GJK sees: the radius of spheres and
// capsules. Boxes are tested through a copy without margin, so their corners stay sharp;
// a convex point set's points are its surface.
btScalar SurfaceMargin(const btConvexShape& s) {
  int k = s.getShapeType();
  return k == SPHERE_SHAPE_PROXYTYPE || k == CAPSULE_SHAPE_PROXYTYPE ? s.getMargin() : btScalar(0);
}

// Any two convex shapes: the distance between their cores against their surface margins.
bool ConvexCores(const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                 const btTransform& tb) {
  // These copies must outlive the detector, which works through pa and pb; the starting sizes are
  // replaced before a copy is used.
  btBoxShape sharpA(btVector3(1, 1, 1)), sharpB(btVector3(1, 1, 1));
  const btConvexShape* pa = &a;
  const btConvexShape* pb = &b;
  if (a.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    sharpA = btBoxShape(static_cast<const btBoxShape&>(a).getHalfExtentsWithMargin());
    sharpA.setMargin(0);
    pa = &sharpA;
  }
  if (b.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    sharpB = btBoxShape(static_cast<const btBoxShape&>(b).getHalfExtentsWithMargin());
    sharpB.setMargin(0);
    pb = &sharpB;
  }
  btVoronoiSimplexSolver simplex;
  btGjkPairDetector gjk(pa, pb, &simplex, nullptr);
  // Makes the reported distance run between bare cores, so the radii are added once, in the final
  // comparison. A sphere of radius 0.5 whose centre lies 0.4 from a hull overlaps it, since 0.4 <=
  // 0.5 + 0.
  gjk.setIgnoreMargin(true);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  btPointCollector closest;
  gjk.getClosestPoints(input, closest, nullptr);
  // Without a penetration solver, cores that intersect give no closest points.
  if (!closest.m_hasResult) return true;
  return closest.m_distance <= SurfaceMargin(a) + SurfaceMargin(b);
}

// Sphere, capsule, box, then the rest: the pair is tested in that order.
int Rank(int shapeType) {
  switch (shapeType) {
    case SPHERE_SHAPE_PROXYTYPE:
      return 0;
    case CAPSULE_SHAPE_PROXYTYPE:
      return 1;
    case BOX_SHAPE_PROXYTYPE:
      return 2;
    default:
      return 3;
  }
}

}  // namespace

bool CanTestOverlap(const btCollisionShape& shape) {
  return shape.isConvex();
}

bool ShapesOverlap(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                   const btTransform& tb) {
  int ka = a.getShapeType(), kb = b.getShapeType();
  // The comparison is strict, so equal ranks go straight on and a swapped pair can't swap back.
  // The transforms must change places with their shapes.
  if (Rank(ka) > Rank(kb)) return ShapesOverlap(b, tb, a, ta);
  if (ka == SPHERE_SHAPE_PROXYTYPE) {
    btScalar ra = static_cast<const btSphereShape&>(a).getRadius();
    if (kb == SPHERE_SHAPE_PROXYTYPE) {
      btScalar r = ra + static_cast<const btSphereShape&>(b).getRadius();
      return (ta.getOrigin() - tb.getOrigin()).length2() <= r * r;
    }
    if (kb == BOX_SHAPE_PROXYTYPE)
      return SphereBox(ta.getOrigin(), ra, static_cast<const btBoxShape&>(b), tb);
    if (kb == CAPSULE_SHAPE_PROXYTYPE) {
      const auto& c = static_cast<const btCapsuleShape&>(b);
      btScalar r = ra + c.getRadius();
      return PointSegmentDistance2(ta.getOrigin(), CapsuleSegment(c, tb)) <= r * r;
    }
  }
  if (ka == BOX_SHAPE_PROXYTYPE && kb == BOX_SHAPE_PROXYTYPE)
    return BoxBox(static_cast<const btBoxShape&>(a), ta, static_cast<const btBoxShape&>(b), tb);
  if (ka == CAPSULE_SHAPE_PROXYTYPE && kb == CAPSULE_SHAPE_PROXYTYPE) {
    const auto& ca = static_cast<const btCapsuleShape&>(a);
    const auto& cb = static_cast<const btCapsuleShape&>(b);
    btScalar r = ca.getRadius() + cb.getRadius();
    return SegmentSegmentDistance2(CapsuleSegment(ca, ta), CapsuleSegment(cb, tb)) <= r * r;
  }
  // The casts hold only for convex shapes, which is why both must have passed CanTestOverlap;
  // nothing here checks it again.
  return ConvexCores(static_cast<const btConvexShape&>(a), ta, static_cast<const btConvexShape&>(b), tb);
}

}  // namespace engine::detail
