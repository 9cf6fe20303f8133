/*
 * Records the state of a fresh copy and puts it back each time the copy returns. InitPoolable
 * takes the snapshot once; after that HandlePoolLeave and HandlePoolReturn alternate, with
 * insidePool and the life number telling holders such as PoolTicket which life they are looking
 * at. Users give a copy back through Dispose, Release or ReturnAfter, which all end at the owning
 * pool, or in destruction when there is none.
 */
#include "game/util/StandardPoolable.h"

#include "engine/render/Renderer.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/util/Pool.h"

namespace game {

namespace {
// Naming the delayed call lets it be cancelled without touching other invokes on this component.
constexpr const char* kReturnCall = "ReturnToPool";

// Visits a parent before its children, which is what puts the copy's root first in poses_.
template <class F>
void ForTree(engine::Transform& t, F& f) {
  f(t.gameObject());
  for (engine::Transform* child : t.children()) ForTree(*child, f);
}
}  // namespace

template <class F>
void StandardPoolable::ForEachComponent(F&& f) {
  auto visit = [&f](engine::GameObject& g) {
    // Indexed: a hook may add a component.
    for (size_t i = 0; i < g.components().size(); ++i) f(g, *g.components()[i]);
  };
  ForTree(transform(), visit);
}

void StandardPoolable::InitPoolable(Pool* owner, engine::Transform* parent) {
  pool = owner;
  poolParent = parent;
  insidePool = true;
  if (parent) transform().SetParent(parent);
  // Recorded after the move under the container, so the root's saved parent and local pose are
  // those it has there.
  RecordBirth();
  gameObject().SetActive(false);
}

void StandardPoolable::RecordBirth() {
  poses_.clear();
  enabled_.clear();
  bodies_.clear();
  overrides_.clear();
  auto pose = [this](engine::GameObject& g) {
    engine::Transform& t = g.transform();
    poses_.push_back({&t, t.parent(), t.localPosition(), t.localRotation(), t.localScale(), g.activeSelf()});
  };
  ForTree(transform(), pose);
  ForEachComponent([this](engine::GameObject&, engine::Component& c) {
    // The transform is itself among the components; its state is already held in poses_.
    if (&c == &c.transform()) return;
    enabled_.emplace_back(&c, c.enabled());
    if (auto* rb = dynamic_cast<engine::Rigidbody*>(&c))
      bodies_.push_back({rb, rb->mass, rb->drag, rb->angularDrag, rb->maxLinearVelocity,
                         rb->maxAngularVelocity, rb->useGravity, rb->isKinematic, rb->constraints,
                         rb->collisionDetectionMode});
    if (auto* r = dynamic_cast<engine::Renderer*>(&c)) {
      OverridesAtBirth o{r, {}};
      r->GetPropertyBlock(o.block);
      overrides_.push_back(std::move(o));
    }
  });
}

// Whatever the last life started must not reach into the next one.
void StandardPoolable::StopEverything() {
  ForEachComponent([](engine::GameObject& g, engine::Component& c) {
    if (c.TweenCount() > 0 || g.TweenCount() > 0) engine::tween::KillTarget(&g);
    if (c.RunningRoutineCount() > 0) c.StopAllRoutines();
    if (c.PendingInvokeCount() > 0) c.CancelInvoke();
  });
}

// Parts destroyed during a life read null through their Refs and are skipped. Objects and
// components added during a life are in none of the lists, so they are left as they are.
void StandardPoolable::RestoreBirth() {
  for (const BodyAtBirth& b : bodies_) {
    if (engine::Rigidbody* rb = b.body.Get()) {
      rb->ResetMotion();
      rb->mass = b.mass;
      rb->drag = b.drag;
      rb->angularDrag = b.angularDrag;
      rb->maxLinearVelocity = b.maxLinearVelocity;
      rb->maxAngularVelocity = b.maxAngularVelocity;
      rb->useGravity = b.useGravity;
      rb->isKinematic = b.isKinematic;
      rb->constraints = b.constraints;
      rb->collisionDetectionMode = b.collisionDetectionMode;
    }
  }
  for (size_t i = 0; i < poses_.size(); ++i) {
    const PoseAtBirth& p = poses_[i];
    engine::Transform* t = p.transform.Get();
    if (!t) continue;
    engine::Transform* parent = p.parent.Get();
    // The local pose is written straight after, so there is no need to keep the world pose across
    // the move.
    if (parent && t->parent() != parent) t->SetParent(parent, false);
    t->SetLocalPositionAndRotation(p.position, p.rotation);
    t->SetLocalScale(p.scale);
    if (i > 0) t->gameObject().SetActive(p.active);  // the root's activation is the pool's
  }
  for (const auto& [ref, enabled] : enabled_)
    if (engine::Component* c = ref.Get()) c->SetEnabled(enabled);
  for (const OverridesAtBirth& o : overrides_) {
    engine::Renderer* r = o.renderer.Get();
    // Nothing to do when the renderer has no overrides now and had none at birth; an empty block
    // is still written when a life added some.
    if (!r || (!r->HasPropertyBlock() && o.block.isEmpty())) continue;
    r->SetPropertyBlock(o.block);
  }
}

// The flag and the life number change before activation, so code that runs on enable already sees
// the new life. A ticket taken in life 3 reads null once this makes it 4.
void StandardPoolable::HandlePoolLeave() {
  insidePool = false;
  ++life_;
  // A copy handed out again without coming back keeps no timer from its last life.
  if (PendingInvokeCount() > 0) CancelInvoke(kReturnCall);
  gameObject().SetActive(true);
  ForEachComponent([](engine::GameObject&, engine::Component& c) {
    if (auto* hooks = dynamic_cast<PoolHooks*>(&c)) hooks->OnTakenFromPool();
  });
  PoolLeaveEvent.Raise(*this);
}

void StandardPoolable::HandlePoolReturn() {
  // Marked first: a disable handler that gives the copy back again finds it already home.
  insidePool = true;
  // Tweens and routines stop before the restore, or they could go on changing the values just put
  // back. Restoring after the switch-off also overwrites what disable handlers changed.
  StopEverything();
  engine::Transform* parent = poolParent.Get();
  if (parent && transform().parent() != parent) transform().SetParent(parent);
  gameObject().SetActive(false);
  RestoreBirth();
  ForEachComponent([](engine::GameObject&, engine::Component& c) {
    if (auto* hooks = dynamic_cast<PoolHooks*>(&c)) hooks->OnReturnedToPool();
  });
  PoolReturnEvent.Raise(*this);
}

void StandardPoolable::Dispose() {
  if (pool) {
    pool->Reclaim(*this);
  } else {
    engine::Destroy(&gameObject());
  }
}

// A delay of zero or less returns a pooled copy at once.
void StandardPoolable::Release(engine::GameObject& copy, float delay) {
  StandardPoolable* p = copy.GetComponent<StandardPoolable>();
  if (!p || !p->pool) {
    engine::Destroy(&copy, delay);
  } else if (delay > 0) {
    p->ReturnAfter(delay);
  } else {
    p->Dispose();
  }
}

// The latest call wins: 5 seconds followed by 2 leaves one timer of 2. An earlier return cancels
// it through StopEverything, so it cannot cut the next life short.
void StandardPoolable::ReturnAfter(float seconds) {
  if (PendingInvokeCount() > 0) CancelInvoke(kReturnCall);
  Invoke(kReturnCall, seconds, [this] { Dispose(); });
}

}  // namespace game
