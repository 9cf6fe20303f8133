// PhysicsWorld, queries: raycasts and overlap tests.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

// Keeps the ray's end point finite when a caller passes an infinite distance.
constexpr float kMaxRayLength = 1e6f;

}  // namespace

bool PhysicsWorld::Impl::HitsTriggers(QueryTriggerInteraction q) const {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && owner.queriesHitTriggers());
}

// The first flush brings pending changes in; the syncs can mark more bodies and colliders dirty,
// so a second one follows. Passing step as false leaves queued forces and move targets for the
// next fixed step.
void PhysicsWorld::Impl::PrepareQuery() {
  Flush();
  if (owner.autoSyncTransforms()) {
    SyncBodies(false, 0);
    SyncColliders();
    Flush();
  }
}

bool PhysicsWorld::Impl::Accepts(const ColliderState& s, uint32_t mask, bool triggers) {
  if (s.builtTrigger && !triggers) return false;
  // A collider with its own Bullet object answers with the layer it was built with, one inside a
  // body with its object's current layer. Layer 5 passes when bit 5 of mask is set; the & 31 keeps
  // the shift in range.
  int layer = s.object ? s.builtLayer : s.collider->gameObject().layer;
  return (mask >> (layer & 31)) & 1u;
}

// Receives Bullet's ray hits and writes them to the caller's span, either the single closest one
// or a list sorted by distance. The first count entries are valid.
struct PhysicsWorld::Impl::RayCollector final : btCollisionWorld::RayResultCallback {
  RayCollector(uint32_t m, bool t, std::span<RaycastHit> out, bool closest, const btVector3& f,
               const btVector3& to, float len)
      : mask(m), triggers(t), hits(out), closestOnly(closest), from(f), to_(to), length(len) {}
  uint32_t mask;
  bool triggers;
  std::span<RaycastHit> hits;
  bool closestOnly;
  btVector3 from, to_;
  float length;
  int count = 0;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ProxyInfo& info = InfoOf(proxy);
    if (info.solidless) return false;
    if (info.isBody) return true;  // each child collider is checked on its hit
    return Accepts(*info.collider, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ProxyInfo& info = InfoOf(r.m_collisionObject);
    // For a compound, Bullet reports the child index through m_triangleIndex. Resolve turns it
    // into the collider; -1 stands for no shape info.
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* s = Resolve(info, index);
    // Returning the fraction unchanged does not shorten the ray, so colliders behind a rejected
    // one are still found.
    if (!s || !Accepts(*s, mask, triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    // The fraction runs from 0 to 1 along the ray: 0.25 on a ray of length 10 is a distance of
    // 2.5.
    RaycastHit hit{s->collider, FromBt(from.lerp(to_, r.m_hitFraction)), FromBt(n), r.m_hitFraction * length};
    if (closestOnly) {
      if (count == 0 || hit.distance < hits[0].distance) {
        hits[0] = hit;
        count = 1;
        // Shortens the ray, so Bullet can skip whatever lies farther away.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
      }
      return m_closestHitFraction;
    }
    // Keeps the nearest hits.size() hits, sorted by distance.
    int n0 = count;
    if (n0 == static_cast<int>(hits.size())) {
      // The list is full, so a hit no nearer than the last is dropped. Otherwise the last entry
      // gives way: 2, 5, 9 with a new hit at 4 becomes 2, 4, 5.
      if (n0 == 0 || hit.distance >= hits[static_cast<size_t>(n0 - 1)].distance) return m_closestHitFraction;
      --n0;
    } else {
      ++count;
    }
    int at = n0;
    // Insertion step: farther hits move up one slot. Equal distances stay in the order they
    // arrived.
    while (at > 0 && hits[static_cast<size_t>(at - 1)].distance > hit.distance) {
      hits[static_cast<size_t>(at)] = hits[static_cast<size_t>(at - 1)];
      --at;
    }
    hits[static_cast<size_t>(at)] = hit;
    m_collisionObject = r.m_collisionObject;
    // The fraction is never lowered in this mode, because Bullet reports hits in no sorted order
    // and a nearer one may still come.
    return m_closestHitFraction;
  }
};

int PhysicsWorld::Impl::Ray(const Vec3& origin, const Vec3& direction, float maxDistance,
                            std::span<RaycastHit> hits, bool closest, uint32_t mask,
                            QueryTriggerInteraction q) {
  if (hits.empty()) return 0;
  float len = glm::length(direction);
  // Written as negations so that NaN is rejected along with zero and negative values.
  if (!(len > 0) || !(maxDistance > 0)) return 0;
  PrepareQuery();
  float distance = std::min(maxDistance, kMaxRayLength);
  btVector3 from = ToBt(origin);
  // Direction is divided by its length, so only maxDistance sets the reach: direction (0,0,2) with
  // maxDistance 10 ends 10 units away.
  btVector3 to = ToBt(origin + direction / len * distance);
  RayCollector cb(mask, HitsTriggers(q), hits, closest, from, to, distance);
  world.rayTest(from, to, cb);
  return cb.count;
}

// Called for each broadphase proxy whose box meets the query's box. It runs the exact test, then
// maps the touched shapes back to colliders that pass the filters.
struct PhysicsWorld::Impl::OverlapCollector final : btBroadphaseAabbCallback {
  Impl* impl = nullptr;
  std::span<Collider*> results;
  uint32_t mask = 0;
  bool triggers = false;
  int count = 0;

  bool process(const btBroadphaseProxy* proxy) override {
    if (count == static_cast<int>(results.size())) return false;
    const ProxyInfo& info = InfoOf(proxy);
    if (info.solidless) return true;
    // A body may hold colliders with different layers, so it can't be refused here; its colliders
    // are checked one by one below.
    if (!info.isBody && !Accepts(*info.collider, mask, triggers)) return true;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    impl->TestOverlap(&impl->queryObject, o);
    const OverlapTest& test = impl->overlapTest;
    // The exact test leaves its result in impl->overlapTest, which the next proxy reuses, so it is
    // read out at once.
    for (int k = 0; k < test.count && count < static_cast<int>(results.size()); ++k) {
      ColliderState* s = Resolve(info, test.hitsB[k]);
      if (!s || !Accepts(*s, mask, triggers)) continue;
      auto written = results.first(static_cast<size_t>(count));
      // One collider can be hit through several entries; it is reported once and takes one slot.
      if (std::find(written.begin(), written.end(), s->collider) != written.end()) continue;
      results[static_cast<size_t>(count++)] = s->collider;
    }
    return true;
  }
};

// Borrows the shared queryObject and points it at shape, so overlap queries must not run nested or
// on several threads at once.
int PhysicsWorld::Impl::Overlap(btCollisionShape& shape, const btTransform& pose,
                                std::span<Collider*> results, uint32_t mask, QueryTriggerInteraction q) {
  if (results.empty()) return 0;
  PrepareQuery();
  queryObject.setCollisionShape(&shape);
  queryObject.setWorldTransform(pose);
  btVector3 mn, mx;
  shape.getAabb(pose, mn, mx);
  OverlapCollector cb;
  cb.impl = this;
  cb.results = results;
  cb.mask = mask;
  cb.triggers = HitsTriggers(q);
  broadphase.aabbTest(mn, mx, cb);
  return cb.count;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                           uint32_t mask, QueryTriggerInteraction triggers) {
  RaycastHit local;
  // Ray needs a slot to write to even when the caller only wants a yes or no. On a miss, *hit is
  // left as it was.
  RaycastHit& out = hit ? *hit : local;
  return impl_->Ray(origin, direction, maxDistance, std::span<RaycastHit>(&out, 1), true, mask, triggers) > 0;
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                             std::span<RaycastHit> hits, uint32_t mask, QueryTriggerInteraction triggers) {
  return impl_->Ray(origin, direction, maxDistance, hits, false, mask, triggers);
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results, uint32_t mask,
                                QueryTriggerInteraction triggers) {
  Impl& m = *impl_;
  // A zero or negative radius becomes a tiny sphere.
  m.querySphere.setUnscaledRadius(std::max(radius, 1e-4f));
  return m.Overlap(m.querySphere, btTransform(btQuaternion::getIdentity(), ToBt(center)), results, mask,
                   triggers);
}

int PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                             std::span<Collider*> results, uint32_t mask, QueryTriggerInteraction triggers) {
  Impl& m = *impl_;
  // Signs are dropped and flat sides get a minimum: (-1, 0, 2) becomes (1, 0.0001, 2).
  Vec3 h = glm::max(glm::abs(halfExtents), Vec3(1e-4f));
  // Built anew for each query, so the margin starts from Bullet's default and is fitted to this
  // box's smallest half extent.
  m.queryBox.emplace(ToBt(h));
  m.queryBox->setMargin(SafeMargin(m.queryBox->getMargin(), std::min({h.x, h.y, h.z})));
  return m.Overlap(*m.queryBox, btTransform(ToBt(glm::normalize(orientation)), ToBt(center)), results, mask,
                   triggers);
}

}  // namespace engine
