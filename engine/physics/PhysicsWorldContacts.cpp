// PhysicsWorld, contacts and triggers: the pairs found after each step and the calls they raise.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeOverlap.h"

namespace engine {

using detail::CanTestOverlap;
using detail::ShapesOverlap;

namespace {

// Solids closer than this count as touching when a contact begins (contacts end when Bullet
// drops the pair's last point, a little farther out, so resting contacts do not flicker).
constexpr float kContactOffset = 0.01f;

// The lower serial goes in the high half, so 7 and 3 give the same key in either order. Both pair
// searches sort by this key and then merge with the last step's list, which must be in the same
// order.
uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}

// A convex piece of an object's shape, posed in the world; `index` is its child index.
struct Part {
  const btCollisionShape* shape;
  btTransform pose;
  int index;
};

// The object's convex parts; -1 when some part is not convex or there are too many.
int PartsOf(const btCollisionObject& o, Part* out) {
  const btCollisionShape* shape = o.getCollisionShape();
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    int n = compound->getNumChildShapes();
    // The output arrays hold kMaxPairHits parts, so a larger compound is left to Bullet's own pair
    // test.
    if (n > kMaxPairHits) return -1;
    for (int i = 0; i < n; ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      if (!CanTestOverlap(*child)) return -1;
      out[i] = {child, o.getWorldTransform() * compound->getChildTransform(i), i};
    }
    return n;
  }
  if (!CanTestOverlap(*shape)) return -1;
  // Index -1 stands for a shape without children. Resolve then returns the object's own collider,
  // or the body's first solid.
  out[0] = {shape, o.getWorldTransform(), -1};
  return 1;
}

template <class F>
void CallAll(GameObject& g, F&& f) {
  // Indexed: a handler may add components to the object.
  for (size_t i = 0; i < g.components().size(); ++i) {
    Component* c = g.components()[i].get();
    if (!c->IsDestroying()) f(*c);
  }
}

}  // namespace

// Both paths fill overlapTest in the same form. When all parts are convex, each part of one object
// is tested against each of the other, so 3 and 2 parts take up to 6 tests. Otherwise Bullet
// reports contacts through addSingleResult.
void PhysicsWorld::Impl::TestOverlap(btCollisionObject* oa, btCollisionObject* ob) {
  // Needed on both paths: it clears the last pair's hits and records which object is A, as Bullet
  // may report the two swapped.
  overlapTest.Reset(oa);
  Part pa[kMaxPairHits], pb[kMaxPairHits];
  int na = PartsOf(*oa, pa), nb = PartsOf(*ob, pb);
  if (na < 0 || nb < 0) {
    world.contactPairTest(oa, ob, overlapTest);
    return;
  }
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < nb && overlapTest.count < kMaxPairHits; ++j) {
      if (!ShapesOverlap(*pa[i].shape, pa[i].pose, *pb[j].shape, pb[j].pose)) continue;
      overlapTest.hitsA[overlapTest.count] = pa[i].index;
      overlapTest.hitsB[overlapTest.count] = pb[j].index;
      ++overlapTest.count;
    }
  }
}

// Takes candidates from the broadphase, narrows them with exact overlap tests, and turns the hits
// into collider pairs sorted by key. Comparing that list with the last step's gives the enter and
// exit events.
void PhysicsWorld::Impl::FindTriggerPairs() {
  triggerScratch.clear();
  btOverlappingPairCache* cache = world.getPairCache();
  int n = cache->getNumOverlappingPairs();
  btBroadphasePair* pairs = n > 0 ? cache->getOverlappingPairArrayPtr() : nullptr;
  for (int i = 0; i < n; ++i) {
    btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
    btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
    // The group bits settle most solid pairs before the objects' own records have to be read.
    if (!((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kGroupTrigger)) continue;
    const ProxyInfo& a = InfoOf(p0);
    const ProxyInfo& b = InfoOf(p1);
    if (!a.trigger && !b.trigger) continue;
    if (!PairAllowed(a, b)) continue;
    // The cache drops pairs lazily: test the current bounds first.
    if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) continue;
    auto* oa = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* ob = static_cast<btCollisionObject*>(p1->m_clientObject);
    TestOverlap(oa, ob);
    // One pair of objects can give several collider pairs: a trigger touching two solids of a
    // compound body enters both.
    for (int k = 0; k < overlapTest.count; ++k) {
      ColliderState* ca = Resolve(a, overlapTest.hitsA[k]);
      ColliderState* cb = Resolve(b, overlapTest.hitsB[k]);
      if (!ca || !cb || ca == cb) continue;
      if (ca->serial > cb->serial) std::swap(ca, cb);
      triggerScratch.push_back({PairKey(ca->serial, cb->serial), ca->collider, cb->collider});
    }
  }
  std::sort(triggerScratch.begin(), triggerScratch.end(),
            [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; });
  // Different child indices can resolve to one collider, as with the triangles of a mesh, so equal
  // keys are reduced to one.
  triggerScratch.erase(std::unique(triggerScratch.begin(), triggerScratch.end(),
                                   [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
                       triggerScratch.end());
  size_t i = 0, j = 0;
  // Walks both sorted lists together: old keys 1, 3 and new keys 3, 4 give an exit for 1, nothing
  // for 3 and an enter for 4.
  while (i < triggerPairs.size() || j < triggerScratch.size()) {
    if (j == triggerScratch.size() ||
        (i < triggerPairs.size() && triggerPairs[i].key < triggerScratch[j].key)) {
      events.push_back(
          {EventKind::TriggerExit, triggerPairs[i].a, triggerPairs[i].b, Vec3(0), Vec3(0), Vec3(0)});
      ++i;
    } else if (i == triggerPairs.size() || triggerScratch[j].key < triggerPairs[i].key) {
      events.push_back(
          {EventKind::TriggerEnter, triggerScratch[j].a, triggerScratch[j].b, Vec3(0), Vec3(0), Vec3(0)});
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  // The new list becomes the record for the next step, and the old one's storage is reused as
  // scratch.
  std::swap(triggerPairs, triggerScratch);
}

Vec3 PhysicsWorld::Impl::VelocityOf(const ProxyInfo& info) const {
  if (!info.isBody) return Vec3(0);
  const BodyState& b = *info.body;
  // After the step a dynamic body's own velocity already holds the solver's response to the hit,
  // so the stored one is used to report the impact.
  return b.kinematic ? FromBt(b.body->getLinearVelocity()) : b.preStepVelocity;
}

// Gives zero for a null collider, one without state and one without a body, since a pair that ends
// may have lost any of these.
Vec3 PhysicsWorld::Impl::CurrentVelocity(const Collider* c) {
  const ColliderState* s = c ? c->state_ : nullptr;
  return s && s->body ? FromBt(s->body->body->getLinearVelocity()) : Vec3(0);
}

// Reduces each Bullet manifold to its deepest point and each collider pair to its closest
// manifold, then merges with the last step's pairs as FindTriggerPairs does, but with a distance
// limit for new ones.
void PhysicsWorld::Impl::FindContactPairs() {
  contactScratch.clear();
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    // A manifold can outlive its last point. Skipping it here is what ends the pair.
    if (points == 0) continue;
    const ProxyInfo& a = InfoOf(m->getBody0());
    const ProxyInfo& b = InfoOf(m->getBody1());
    if (a.trigger || b.trigger) continue;
    int best = 0;
    // Penetration is a negative distance, so the smallest value is the deepest: -0.02 is chosen
    // over 0.005.
    for (int k = 1; k < points; ++k)
      if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
    const btManifoldPoint& pt = m->getContactPoint(best);
    ColliderState* ca = Resolve(a, pt.m_index0);
    ColliderState* cb = Resolve(b, pt.m_index1);
    if (!ca || !cb) continue;
    Vec3 normal = FromBt(pt.m_normalWorldOnB);  // from b towards a
    Vec3 va = VelocityOf(a), vb = VelocityOf(b);
    // The pair is stored with the lower serial first, so the velocities and the normal must turn
    // with it to keep the normal pointing from b towards a.
    if (ca->serial > cb->serial) {
      std::swap(ca, cb);
      std::swap(va, vb);
      normal = -normal;
    }
    Vec3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    contactScratch.push_back({PairKey(ca->serial, cb->serial), ca->collider, cb->collider, pt.getDistance(),
                              point, normal, vb - va});
  }
  std::sort(contactScratch.begin(), contactScratch.end(), [](const ContactPair& x, const ContactPair& y) {
    // Ordering equal keys by distance makes the unique pass below keep the closest contact.
    return x.key != y.key ? x.key < y.key : x.distance < y.distance;
  });
  contactScratch.erase(std::unique(contactScratch.begin(), contactScratch.end(),
                                   [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; }),
                       contactScratch.end());
  // Merge with last step's pairs; a new pair only counts once its shapes are within the offset.
  size_t i = 0, j = 0, kept = 0;
  while (i < contactPairs.size() || j < contactScratch.size()) {
    if (j == contactScratch.size() ||
        (i < contactPairs.size() && contactPairs[i].key < contactScratch[j].key)) {
      const ContactPair& p = contactPairs[i];
      events.push_back({EventKind::CollisionExit, p.a, p.b, Vec3(0), Vec3(0),
                        CurrentVelocity(p.b.Get()) - CurrentVelocity(p.a.Get())});
      ++i;
    } else if (i == contactPairs.size() || contactScratch[j].key < contactPairs[i].key) {
      const ContactPair& p = contactScratch[j];
      // A new pair at 0.015 raises nothing and is not stored, so it is still new in the next step.
      // At 0.008 it enters.
      if (p.distance <= kContactOffset) {
        events.push_back({EventKind::CollisionEnter, p.a, p.b, p.point, p.normal, p.relativeVelocity});
        // Compacts in place: kept never passes j, so no unread entry is overwritten.
        contactScratch[kept++] = p;
      }
      ++j;
    } else {
      // A known pair stays without an event, whatever its distance, but takes this step's values.
      contactScratch[kept++] = contactScratch[j];
      ++i;
      ++j;
    }
  }
  contactScratch.resize(kept);
  std::swap(contactPairs, contactScratch);
}

// Calls the components on the collider's own object, then those on its body's object if that is a
// different one, so a body on a parent hears the contacts of its child colliders.
template <class F>
void PhysicsWorld::Impl::Deliver(Collider& self, F&& f) {
  GameObject& g = self.gameObject();
  CallAll(g, f);
  Rigidbody* rb = self.attachedRigidbody();
  if (rb && &rb->gameObject() != &g) CallAll(rb->gameObject(), f);
}

void PhysicsWorld::Impl::Dispatch() {
  static constexpr EventKind kOrder[] = {EventKind::TriggerExit, EventKind::TriggerEnter,
                                         EventKind::CollisionExit, EventKind::CollisionEnter};
  // One pass over the queue for each kind, so every exit of a trigger or collision is delivered
  // before the enters of the same sort.
  for (EventKind kind : kOrder) {
    for (size_t i = 0; i < events.size(); ++i) {
      // A copy, so the event stays valid whatever handlers do to the vector.
      const Event e = events[i];
      if (e.kind != kind) continue;
      Collider* a = e.a.Get();
      Collider* b = e.b.Get();
      if (!a || !b) continue;
      // A collider a handler switched off has left the world, and leaving ends its pairs without
      // events: what is still queued for it is dropped too, even the other half of the event in
      // hand (a pooled cannonball taken back in one handler must not hear the rest of the step).
      auto live = [a, b] { return a->state_ && b->state_; };
      if (!live()) continue;
      switch (kind) {
        case EventKind::TriggerEnter:
          Deliver(*a, [b](Component& c) { c.OnTriggerEnter(*b); });
          if (live()) Deliver(*b, [a](Component& c) { c.OnTriggerEnter(*a); });
          break;
        case EventKind::TriggerExit:
          Deliver(*a, [b](Component& c) { c.OnTriggerExit(*b); });
          if (live()) Deliver(*b, [a](Component& c) { c.OnTriggerExit(*a); });
          break;
        case EventKind::CollisionEnter:
        case EventKind::CollisionExit: {
          Collision seenByA{b, e.point, e.normal, e.relativeVelocity};
          // B sees the contact mirrored: if A gets the normal (0, 1, 0), B gets (0, -1, 0), and
          // the relative velocity changes sign as well.
          Collision seenByB{a, e.point, -e.normal, -e.relativeVelocity};
          bool enter = kind == EventKind::CollisionEnter;
          Deliver(*a,
                  [&](Component& c) { enter ? c.OnCollisionEnter(seenByA) : c.OnCollisionExit(seenByA); });
          if (live())
            Deliver(*b,
                    [&](Component& c) { enter ? c.OnCollisionEnter(seenByB) : c.OnCollisionExit(seenByB); });
          break;
        }
      }
    }
  }
  events.clear();
}

// Erasing the records here means the next merge finds no old pair to end, so no exit is raised.
// The order of the rest is kept, as the merge needs.
void PhysicsWorld::Impl::DropPairs(uint32_t serial) {
  std::erase_if(triggerPairs,
                [serial](const TriggerPair& p) { return p.a.serial() == serial || p.b.serial() == serial; });
  std::erase_if(contactPairs,
                [serial](const ContactPair& p) { return p.a.serial() == serial || p.b.serial() == serial; });
}

}  // namespace engine
