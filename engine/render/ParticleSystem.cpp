/*
 * Tracks each effect's play state and ends it once its last particles have had time to die. A
 * system moves from Emitting through Draining to Stopped, or straight to Stopped when cleared or
 * disabled. Running systems sit in ParticleModule's active list, which holds raw pointers, and
 * each stores its own slot there, so both must change together. In the animation phase the module
 * advances the list first and runs queued stop actions afterwards, so game code can't disturb the
 * list while it is being walked.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/render/MaterialAsset.h"

#include <cmath>

#include "engine/core/FieldChecks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Time is stepped in exact binary fractions; this only absorbs float noise from odd steps.
constexpr double kTimeSlack = 1e-9;
// Must equal the initial value of activeIndex_ in the class, or a new system would look as if it
// were already listed.
constexpr size_t kNotActive = static_cast<size_t>(-1);

// Visits a parent before its children and also descends through objects that have no system of
// their own.
template <class F>
void VisitSystems(Transform& t, F& f) {
  if (auto* s = t.gameObject().GetComponent<ParticleSystem>()) f(*s);
  for (size_t i = 0; i < t.children().size(); ++i) VisitSystems(*t.children()[i], f);
}
}  // namespace

// The active list doesn't own its systems, so one destroyed while running has to take itself out
// or leave a dangling pointer.
ParticleSystem::~ParticleSystem() {
  if (activeIndex_ == kNotActive || !Engine::HasCurrent()) return;
  if (ParticleModule* m = Engine::Current().FindModule<ParticleModule>()) m->Remove(this);
}

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  VisitSystems(transform(), f);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& s) { s.PlaySelf(); });
}
void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
  ForTree(withChildren, [behavior](ParticleSystem& s) { s.StopSelf(behavior); });
}
void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& s) { s.PauseSelf(); });
}
void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& s) { s.ClearSelf(); });
}

bool ParticleSystem::isPlaying() const {
  if (paused_) return false;
  return phase_ == Phase::Emitting || (phase_ == Phase::Draining && !stoppedByCall_);
}

void ParticleSystem::PlaySelf() {
  if (!isActiveAndEnabled()) return;
  // Playing again before a queued stop action has run cancels that action.
  actionPending_ = false;
  if (paused_) {
    paused_ = false;
    // Resuming keeps the phase, time_ and drainLeft_ as they were at the pause; a system paused
    // while draining goes on draining.
    if (phase_ != Phase::Stopped) {
      ParticleModule::Current().Add(this);
      return;
    }
  }
  if (phase_ == Phase::Emitting) return;
  phase_ = Phase::Emitting;
  stoppedByCall_ = false;
  time_ = 0;
  // A system restarted while draining is still listed, and Add ignores it then.
  ParticleModule::Current().Add(this);
}

void ParticleSystem::StopSelf(StopBehavior behavior) {
  if (phase_ == Phase::Stopped) return;
  if (behavior == StopBehavior::StopEmittingAndClear) {
    Finish();
    return;
  }
  // Only the first stop sets the countdown, so stopping again while draining doesn't prolong it.
  // It runs in simulated time: a lifetime of 5 at speed 2 drains in 2.5 seconds of frame time.
  if (phase_ == Phase::Emitting) {
    phase_ = Phase::Draining;
    drainLeft_ = startLifetime;
  }
  stoppedByCall_ = true;
  time_ = 0;
  // A paused system isn't advanced, so it must rejoin the list for its particles to die and its
  // stop action to run.
  if (paused_) {
    paused_ = false;
    ParticleModule::Current().Add(this);
  }
}

void ParticleSystem::PauseSelf() {
  if (phase_ == Phase::Stopped || paused_) return;
  paused_ = true;
  ParticleModule::Current().Remove(this);
}

void ParticleSystem::ClearSelf() {
  if (phase_ == Phase::Draining) Finish();
}

// Stopped with nothing alive, out of the running list; the stop action waits for the next advance.
void ParticleSystem::Finish() {
  phase_ = Phase::Stopped;
  paused_ = false;
  time_ = 0;
  ParticleModule& m = ParticleModule::Current();
  // A paused system is already off the list, which Remove accepts.
  m.Remove(this);
  m.QueueStopAction(this);
}

bool ParticleSystem::Advance(double dt) {
  dt *= simulationSpeed;
  if (phase_ == Phase::Emitting) {
    time_ += dt;
    double cycle = duration;
    if (time_ + kTimeSlack < cycle) return false;
    if (loop) {
      // Wrapping keeps the overshoot: with a duration of 5, a time of 5.25 becomes 0.25. A zero
      // duration skips this, as fmod by zero gives NaN.
      if (cycle > 0) time_ = std::fmod(time_, cycle);
      return false;
    }
    // The particles emitted last are already as old as the overshoot past the end.
    phase_ = Phase::Draining;
    // With a duration of 5 and a lifetime of 2, reaching 5.25 leaves 1.75 to drain. The max
    // matters when the slack ends the cycle slightly early, where the difference is negative and
    // would lengthen the drain.
    drainLeft_ = startLifetime - std::max(0.0, time_ - cycle);
    time_ = std::max(cycle, 0.0);
  } else {
    drainLeft_ -= dt;
  }
  return drainLeft_ <= kTimeSlack;
}

void ParticleSystem::RunStopAction() {
  switch (stopAction) {
    case ParticleSystemStopAction::None:
      break;
    case ParticleSystemStopAction::Disable:
      gameObject().SetActive(false);
      break;
    case ParticleSystemStopAction::Destroy:
      engine::Destroy(&gameObject());
      break;
    case ParticleSystemStopAction::Callback: {
      // A handler may destroy this object, so owner is tested before the component list is touched
      // again.
      Ref<GameObject> owner(&gameObject());
      const auto& components = gameObject().components();
      // Handlers may add components; the list is re-read each step.
      for (size_t i = 0; owner && i < components.size(); ++i) components[i]->OnParticleSystemStopped();
      break;
    }
  }
}

void ParticleSystem::Fields(FieldVisitor& v) {
  v("playOnAwake", playOnAwake);
  v("duration", duration);
  v("loop", loop);
  v("startLifetime", startLifetime);
  v("simulationSpeed", simulationSpeed);
  v("useUnscaledTime", useUnscaledTime);
  v("stopAction", stopAction);
  v("startSpeed", startSpeed);
  v("startSize", startSize);
  v("startColor", startColor);
  v("rateOverTime", rateOverTime);
  v("maxParticles", maxParticles);
  v("gravityModifier", gravityModifier);
  v("material", material);
  v("materialAsset", materialAsset);
}

namespace {

// Far past any effect the game draws; the renderer's buffers are sized from these.
constexpr float kMaxSimulationSpeed = 100;
constexpr int kMaxParticleCount = 100000;

}  // namespace

void ParticleSystem::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckRange(problems, "duration", duration, 0, kMaxContentSeconds);
  CheckRange(problems, "startLifetime", startLifetime, 0, kMaxContentSeconds);
  CheckRange(problems, "simulationSpeed", simulationSpeed, 0, kMaxSimulationSpeed);
  CheckRange(problems, "startSize", startSize, 0, kMaxContentLength);
  CheckRange(problems, "rateOverTime", rateOverTime, 0, static_cast<float>(kMaxParticleCount));
  CheckCount(problems, "maxParticles", maxParticles, 0, kMaxParticleCount);
}

void ParticleSystem::OnEnable() {
  // A material set directly wins over the asset. If the asset yields null, the material stays
  // unset and the system still plays.
  if (!material)
    if (MaterialAsset* asset = materialAsset.Get()) material = asset->Get();
  if (playOnAwake) PlaySelf();
}

// Turning an effect off ends it on the spot, without its stop action.
void ParticleSystem::OnDisable() {
  phase_ = Phase::Stopped;
  paused_ = false;
  // An entry may still be waiting in finished_; clearing the flag makes OnPhase skip it.
  actionPending_ = false;
  time_ = 0;
  if (ParticleModule* m = Engine::Current().FindModule<ParticleModule>()) m->Remove(this);
}

// ---------------------------------------------------------------- ParticleModule

void ParticleModule::Add(ParticleSystem* s) {
  if (s->activeIndex_ != kNotActive) return;
  s->activeIndex_ = active_.size();
  active_.push_back(s);
}

void ParticleModule::Remove(ParticleSystem* s) {
  size_t i = s->activeIndex_;
  if (i == kNotActive) return;
  // The last system fills the gap, so removal takes constant time but changes the order: taking A
  // out of [A, B, C] leaves [C, B], with C's index now 0.
  active_[i] = active_.back();
  active_[i]->activeIndex_ = i;
  active_.pop_back();
  // Has to come last: when s is itself the final entry, the lines above write i back into its
  // index.
  s->activeIndex_ = kNotActive;
}

void ParticleModule::QueueStopAction(ParticleSystem* s) {
  // A system that finishes, restarts and finishes again before the next advance is queued twice;
  // the flag, cleared by the first entry, keeps its action to one run.
  s->actionPending_ = true;
  finished_.emplace_back(s);
}

void ParticleModule::OnPhase(FramePhase phase) {
  // Finished systems count too, since a cleared effect may wait for its stop action with nothing
  // left running.
  if (phase != FramePhase::Animation || (active_.empty() && finished_.empty())) return;
  const double scaled = Time::deltaTime();
  const double unscaled = Time::unscaledDeltaTime();
  // Backwards, so a finished system can take the last slot's place without it being skipped.
  for (size_t i = active_.size(); i-- > 0;) {
    ParticleSystem* s = active_[i];
    if (!s->Advance(s->useUnscaledTime ? unscaled : scaled)) continue;
    s->phase_ = ParticleSystem::Phase::Stopped;
    s->time_ = 0;
    Remove(s);
    QueueStopAction(s);
  }
  // Stop actions run game code, which may start, stop or destroy systems: the list is re-read each step.
  for (size_t i = 0; i < finished_.size(); ++i) {
    ParticleSystem* s = finished_[i].Get();
    // Skips systems destroyed, restarted or disabled since they were queued.
    if (!s || !s->actionPending_ || !s->isStopped()) continue;
    // Cleared before the action runs, so an action that restarts and clears this system can queue
    // it anew.
    s->actionPending_ = false;
    s->RunStopAction();
  }
  finished_.clear();
}

}  // namespace engine
