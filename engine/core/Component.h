// Component: a piece of behaviour on a GameObject. The engine calls its handlers
// in a fixed lifecycle order; per-frame handlers are opt-in (a component that does
// not override Update is never called for it after the first frame).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

// A value a content file gave that the class cannot use: the field's name and why.
struct FieldProblem {
  std::string field;
  std::string why;
};

// Declares a component class's runtime type name and its blank-copy factory.
#define ENGINE_COMPONENT(ClassName)                    \
 public:                                               \
  static constexpr const char* kTypeName = #ClassName; \
  const char* TypeName() const override {              \
    return kTypeName;                                  \
  }                                                    \
  engine::Component* NewBlank() const override {       \
    return new ClassName();                            \
  }

class Component : public Object {
 public:
  static constexpr const char* kTypeName = "Component";
  Component() = default;
  ~Component() override;

  virtual const char* TypeName() const { return kTypeName; }
  // A fresh instance of the same class, used by Instantiate.
  virtual Component* NewBlank() const = 0;
  // The editor-set fields, listed once.
  virtual void Fields(FieldVisitor&) {}
  // Checks beyond each field's type, run on the values a content file gave (a price that must be
  // positive); a file with any problem builds nothing.
  virtual void CheckFields(std::vector<FieldProblem>& /*problems*/) const {}

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  // Lifecycle handlers.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void FixedUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // Physics contacts (raised by the physics module).
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  // A particle effect on this object whose stop action notifies it has stopped.
  virtual void OnParticleSystemStopped() {}
  // Animation events relayed by the animator.
  virtual void OnAnimationEvent(std::string_view /*name*/) {}

  // Routines hosted by this component: they end when it is destroyed or its object deactivated.
  RoutineHandle StartRoutine(Routine routine);
  // Starts `routine` into `slot`, which must not hold one still running: a second start would
  // lose the first one's handle, and that one could never be stopped.
  void StartRoutine(RoutineHandle& slot, Routine routine);
  // Stops whatever runs in `slot` and starts `routine` there, for work that starts over when asked again.
  void RestartRoutine(RoutineHandle& slot, Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;
  // Delayed calls by name on game time.
  void Invoke(std::string_view name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string_view name, float delay, float repeat, std::function<void()> fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  // Routines and delayed calls hosted here now: kept by the scheduler as they start and end.
  uint32_t RunningRoutineCount() const { return routineCount_; }
  uint32_t PendingInvokeCount() const { return invokeCount_; }

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  uint64_t creationOrder() const { return order_; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class PhaseList;
  friend class RoutineScheduler;
  GameObject* gameObject_ = nullptr;
  uint32_t routineCount_ = 0;
  uint32_t invokeCount_ = 0;
  uint64_t order_ = 0;
  int32_t phaseIndex_[3] = {-1, -1, -1};
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableRaised_ = false;  // OnEnable ran and OnDisable has not
  bool startQueued_ = false;
  bool noLifecycle_ = false;                // Transform and other plain data components
  bool optOut_[3] = {false, false, false};  // base Update/LateUpdate/FixedUpdate ran: not overridden
};

}  // namespace engine
