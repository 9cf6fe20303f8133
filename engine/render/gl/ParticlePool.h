// ParticlePool: the CPU simulation behind the particles the backends draw, a fixed pool of emitters and
// particles allocated once, fed by the running ParticleSystems and stepped once per engine frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class ParticleSystem;

class ParticlePool {
 public:
  static constexpr int kMaxEmitters = 64;
  static constexpr int kParticlesPerEmitter = 512;

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float lifetime;
    float size;
    Color color;
  };

  struct Emitter {
    Ref<ParticleSystem> system;
    uint32_t count = 0;
    float carry = 0;  // fraction of a particle owed to the next frame's emission
    uint32_t rng = 1;
    bool used = false;
  };

  ParticlePool();

  // Adopts systems that started running, steps each emitter by its system's clock and frees emitters
  // whose systems stopped or went away. Runs at most once per engine frame, however often it is called.
  void Update(std::span<ParticleSystem* const> running, uint64_t frame);
  // Drops every emitter (a new engine starts from nothing).
  void Reset();

  const std::array<Emitter, kMaxEmitters>& emitters() const { return emitters_; }
  std::span<const Particle> particles(int emitter) const {
    return {particles_.data() + size_t(emitter) * kParticlesPerEmitter, emitters_[size_t(emitter)].count};
  }
  int liveParticles() const;

 private:
  void Step(int index, ParticleSystem& system, float dt);
  float Next(Emitter& e);

  std::array<Emitter, kMaxEmitters> emitters_{};
  std::vector<Particle> particles_;
  uint64_t lastFrame_ = ~uint64_t(0);
  uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace engine
