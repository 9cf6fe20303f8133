/*
 * Forwards a component's calls to its GameObject or to the current engine. Routines and delayed
 * calls are started with this component as their owner, which is how StopAllRoutines and
 * CancelInvoke find them again.
 */
#include "engine/core/Component.h"

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Component::~Component() = default;

// Needs an attached GameObject, as name() does.
Transform& Component::transform() const {
  return gameObject_->transform();
}
const std::string& Component::name() const {
  return gameObject_->name;
}

void Component::SetEnabled(bool enabled) {
  Engine::Current().SetEnabled(*this, enabled);
}

// The component's own flag is not enough: its object must also be active in the hierarchy. Without
// an object it counts as inactive.
bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

// The base handlers run only for components that do not override them: the
// engine then drops the component from that phase, so per-frame work is opt-in.
void Component::FixedUpdate() {
  // The number selects the phase to leave. An override that calls this base version would drop its
  // own component from the phase.
  Engine::Current().OptOut(this, 0);
}
void Component::Update() {
  Engine::Current().OptOut(this, 1);
}
void Component::LateUpdate() {
  Engine::Current().OptOut(this, 2);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Current().routines().Start(this, std::move(routine));
}
void Component::StartRoutine(RoutineHandle& slot, Routine routine) {
  // Release builds compile this check out, so the caller must make sure the slot's run has ended;
  // RestartRoutine stops it first.
  ENGINE_ASSERT(!IsRoutineRunning(slot), "a routine was started again while its last run still runs");
  slot = StartRoutine(std::move(routine));
}
void Component::RestartRoutine(RoutineHandle& slot, Routine routine) {
  StopRoutine(slot);
  slot = StartRoutine(std::move(routine));
}
void Component::StopRoutine(RoutineHandle& handle) {
  Engine::Current().routines().Stop(handle);
  // Cleared so the caller's slot no longer refers to the stopped run.
  handle = {};
}
void Component::StopAllRoutines() {
  Engine::Current().routines().StopAll(this);
}
bool Component::IsRoutineRunning(RoutineHandle handle) const {
  return Engine::Current().routines().IsRunning(handle);
}

void Component::Invoke(std::string_view name, float delay, std::function<void()> fn) {
  // The zero is the repeat interval, as single and repeating calls share one entry point.
  Engine::Current().routines().Invoke(this, name, delay, 0, std::move(fn));
}
void Component::InvokeRepeating(std::string_view name, float delay, float repeat, std::function<void()> fn) {
  Engine::Current().routines().Invoke(this, name, delay, repeat, std::move(fn));
}
void Component::CancelInvoke(std::string_view name) {
  Engine::Current().routines().CancelInvoke(this, name);
}
void Component::CancelInvoke() {
  Engine::Current().routines().CancelInvokes(this);
}
bool Component::IsInvoking(std::string_view name) const {
  return Engine::Current().routines().IsInvoking(this, name);
}

}  // namespace engine
