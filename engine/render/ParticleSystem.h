// ParticleSystem: an effect's emission settings and its play state over time;
// ParticleModule: the engine module that advances the running ones each frame.
#pragma once

#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"

namespace engine {

class MaterialAsset;

// What happens when a system has stopped and its particles have died.
enum class ParticleSystemStopAction {
  None,
  Disable,   // deactivates the system's object
  Destroy,   // destroys the system's object
  Callback,  // calls OnParticleSystemStopped on the components of the system's object
};

// Particles are not simulated here, only how long they live: once emission ends
// (Stop, or a non-looping run reaching its duration) the last ones take
// `startLifetime` seconds to die, and then the stop action runs.
class ParticleSystem : public Component {
  ENGINE_COMPONENT(ParticleSystem)

 public:
  enum class StopBehavior { StopEmitting, StopEmittingAndClear };

  ~ParticleSystem() override;

  // Emission and timing.
  bool playOnAwake = true;  // starts whenever the system is enabled
  float duration = 5;       // seconds of one emission cycle
  bool loop = true;
  float startLifetime = 5;  // seconds a particle lives
  float simulationSpeed = 1;
  bool useUnscaledTime = false;
  ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
  // Look of the particles, read by the backend.
  float startSpeed = 5;
  float startSize = 1;
  Color startColor = Color::White();
  float rateOverTime = 10;
  int maxParticles = 1000;
  float gravityModifier = 0;
  Ref<Material> material;
  // A material named by a content file; it fills `material` when enabled.
  Ref<MaterialAsset> materialAsset;

  // Starts (or resumes) emission. Does nothing on an inactive object.
  void Play(bool withChildren = true);
  // Ends emission; with StopEmittingAndClear the particles go at once too.
  void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  // Removes the live particles; a system that was only waiting for them is stopped.
  void Clear(bool withChildren = true);

  // Emitting, or out of a non-looping run with particles still alive; false once stopped by Stop.
  bool isPlaying() const;
  bool isEmitting() const { return !paused_ && phase_ == Phase::Emitting; }
  bool isPaused() const { return paused_; }
  // Nothing left: no emission and no live particles.
  bool isStopped() const { return phase_ == Phase::Stopped; }
  // Emitting or with particles still alive.
  bool IsAlive() const { return phase_ != Phase::Stopped; }
  // Seconds into the current emission cycle.
  float time() const { return static_cast<float>(time_); }

  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ParticleModule;
  enum class Phase { Stopped, Emitting, Draining };
  template <class F>
  void ForTree(bool withChildren, F&& f);
  void PlaySelf();
  void StopSelf(StopBehavior behavior);
  void PauseSelf();
  void ClearSelf();
  void Finish();
  // Advances by `dt` seconds; true when the last particles have just died.
  bool Advance(double dt);
  void RunStopAction();

  Phase phase_ = Phase::Stopped;
  bool paused_ = false;
  bool stoppedByCall_ = false;
  bool actionPending_ = false;
  double time_ = 0;
  double drainLeft_ = 0;
  size_t activeIndex_ = static_cast<size_t>(-1);
};

// Advances the systems that are running (and only those) once a frame, in the
// animation phase, then runs the stop actions of the ones that finished.
class ParticleModule final : public EngineModule {
 public:
  static ParticleModule& Current() { return Engine::Current().Module<ParticleModule>(); }
  void OnPhase(FramePhase phase) override;
  size_t activeCount() const { return active_.size(); }
  // The running systems, for the backend that draws their particles.
  std::span<ParticleSystem* const> activeSystems() const { return active_; }

 private:
  friend class ParticleSystem;
  void Add(ParticleSystem* s);
  void Remove(ParticleSystem* s);
  void QueueStopAction(ParticleSystem* s);

  std::vector<ParticleSystem*> active_;
  std::vector<Ref<ParticleSystem>> finished_;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::ParticleSystemStopAction, "None", "Disable", "Destroy", "Callback");
