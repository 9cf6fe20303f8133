// StandardPoolable: the component on every pooled copy. It knows its pool, goes
// back to the pool's container when returned, and tells listeners when it leaves
// and returns. A copy placed in a scene by hand has no pool and is destroyed on Dispose.
//
// A copy comes back as it was made: on return its tweens are killed, its routines and delayed
// calls stopped, its effects cut off (switching it off ends them), and then the pose, parent and
// activation of every object of its tree, the enabled flag of every component, its bodies' motion
// and settings (kinematic flag, gravity, mass...) and its renderers' property overrides are set back to those
// it had when the pool made it. Components with state of their own implement PoolHooks to clear it.
//
// Handles: a Ref to a copy stays valid while the copy waits in its pool and reaches the same
// object in its next life. A holder that must act on one life only keeps a PoolTicket.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace game {

class Pool;

// Implemented by any component of a pooled copy that must clear state of its own.
class PoolHooks {
 public:
  virtual ~PoolHooks() = default;
  // The copy is active again, placed, before the leave listeners run.
  virtual void OnTakenFromPool() {}
  // The pool has reset the copy (inactive, back in its container), before the return listeners run.
  virtual void OnReturnedToPool() {}
};

class StandardPoolable : public engine::Component {
  ENGINE_COMPONENT(StandardPoolable)

 public:
  bool insidePool = false;
  // The owning pool; cleared by the pool when it goes, so a stray copy never points at it.
  Pool* pool = nullptr;
  engine::Ref<engine::Transform> poolParent;

  engine::Event<StandardPoolable&> PoolLeaveEvent;
  engine::Event<StandardPoolable&> PoolReturnEvent;

  // Called by the pool on a fresh copy (which knows its pool already as it wakes): remembers the
  // pool, parks the copy idle in `parent` and records the state it is reset to on every return.
  void InitPoolable(Pool* owner, engine::Transform* parent);
  // Handed out: active again, then the hooks and the leave listeners run.
  virtual void HandlePoolLeave();
  // Taken back: reset, under the container again, inactive, then the hooks and return listeners run.
  virtual void HandlePoolReturn();
  // How a user gives a copy back.
  void Dispose();
  // Gives `copy` back to its pool after `delay` seconds of game time when it is a pooled copy, and
  // destroys it after that delay otherwise: for code that takes copies from a pool when there is one.
  static void Release(engine::GameObject& copy, float delay = 0);
  // Gives the copy back after `seconds` of game time unless it comes back sooner (a shot, a hit).
  void ReturnAfter(float seconds);
  // Counts the times the copy has left its pool: each life has its own number.
  uint32_t life() const { return life_; }

 private:
  friend class Pool;
  struct PoseAtBirth {
    engine::Ref<engine::Transform> transform;
    engine::Ref<engine::Transform> parent;  // the root's is the container
    engine::Vec3 position;
    engine::Quat rotation;
    engine::Vec3 scale;
    bool active = true;
  };
  struct BodyAtBirth {
    engine::Ref<engine::Rigidbody> body;
    // The body's settings, which a life may change (a shot that stops falling, a wreck made kinematic).
    float mass, drag, angularDrag, maxLinearVelocity, maxAngularVelocity;
    bool useGravity, isKinematic;
    int constraints;
    engine::CollisionDetectionMode collisionDetectionMode;
  };
  struct OverridesAtBirth {
    engine::Ref<engine::Renderer> renderer;
    engine::MaterialPropertyBlock block;
  };
  void RecordBirth();
  void StopEverything();
  void RestoreBirth();
  template <class F>
  void ForEachComponent(F&& f);

  std::vector<PoseAtBirth> poses_;  // the copy's root first
  std::vector<std::pair<engine::Ref<engine::Component>, bool>> enabled_;
  std::vector<BodyAtBirth> bodies_;
  std::vector<OverridesAtBirth> overrides_;
  size_t activeSlot_ = 0;  // place in the pool's list of copies out
  uint32_t life_ = 0;
};

// One life of a pooled copy: reads null once that life is over (returned, or handed out again).
class PoolTicket {
 public:
  PoolTicket() = default;
  explicit PoolTicket(StandardPoolable* copy) : copy_(copy), life_(copy ? copy->life() : 0) {}
  StandardPoolable* Get() const {
    StandardPoolable* p = copy_.Get();
    return p && !p->insidePool && p->life() == life_ ? p : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  engine::Ref<StandardPoolable> copy_;
  uint32_t life_ = 0;
};

}  // namespace game
