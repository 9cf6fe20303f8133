/*
 * Simulates particles in fixed slices: emitter i owns the 512 entries starting at i * 512, with
 * its live ones packed at the front. Update first gives new systems a free slot, then frees or
 * steps each used slot. Step ages and moves the old particles before it emits new ones.
 */
#include "engine/render/gl/ParticlePool.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace engine {
namespace {
constexpr float kGravity = 9.81f;
constexpr float kConeHalfAngle = 25.0f * mathf::kDeg2Rad;
// The last part of a particle's life in which it fades out.
constexpr float kFadeFraction = 0.35f;
}  // namespace

ParticlePool::ParticlePool() : particles_(size_t(kMaxEmitters) * kParticlesPerEmitter) {}

void ParticlePool::Reset() {
  for (Emitter& e : emitters_) e = Emitter{};
  // All ones marks that no frame has been seen, so frame 0 still runs.
  lastFrame_ = ~uint64_t(0);
}

int ParticlePool::liveParticles() const {
  int n = 0;
  for (const Emitter& e : emitters_) n += e.used ? int(e.count) : 0;
  return n;
}

// xorshift32: the particles' own generator, so drawing never moves the game's random sequence.
float ParticlePool::Next(Emitter& e) {
  uint32_t x = e.rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  e.rng = x;
  // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result is at
  // least 0 and below 1.
  return float(x >> 8) * (1.0f / 16777216.0f);
}

void ParticlePool::Update(std::span<ParticleSystem* const> running, uint64_t frame) {
  if (frame == lastFrame_) return;
  lastFrame_ = frame;

  for (ParticleSystem* s : running) {
    bool known = false;
    for (const Emitter& e : emitters_)
      if (e.used && e.system == s) {
        known = true;
        break;
      }
    if (known) continue;
    // When all 64 slots are taken the system gets none, and is tried again on the next frame's
    // update.
    for (Emitter& e : emitters_)
      if (!e.used) {
        e = Emitter{};
        e.used = true;
        e.system = s;
        seed_ = seed_ * 1664525u + 1013904223u;
        // Xorshift stays at zero once its state is zero; setting the low bit rules that out.
        e.rng = seed_ | 1u;
        break;
      }
  }

  for (int i = 0; i < kMaxEmitters; ++i) {
    Emitter& e = emitters_[size_t(i)];
    if (!e.used) continue;
    ParticleSystem* s = e.system.Get();
    if (!s || s->isStopped() || !s->isActiveAndEnabled()) {
      // Resetting the slot also zeroes its count, so the remaining particles vanish at once
      // instead of fading.
      e = Emitter{};
      continue;
    }
    if (s->isPaused()) continue;
    const float dt =
        (s->useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()) * s->simulationSpeed;
    Step(i, *s, dt);
  }
}

void ParticlePool::Step(int index, ParticleSystem& system, float dt) {
  Emitter& e = emitters_[size_t(index)];
  Particle* p = particles_.data() + size_t(index) * kParticlesPerEmitter;

  const Vec3 gravity(0, -kGravity * system.gravityModifier, 0);
  for (uint32_t i = 0; i < e.count;) {
    Particle& q = p[i];
    q.age += dt;
    if (q.age >= q.lifetime) {
      // The last live particle fills the gap and i stays put, so the moved one is still stepped in
      // this pass. Particle order is therefore not stable.
      q = p[--e.count];
      continue;
    }
    q.velocity += gravity * dt;
    q.position += q.velocity * dt;
    const float t = q.age / q.lifetime;
    // Alpha stays full until 65% of the lifetime; at t = 0.825 it is 0.175 / 0.35, or half.
    q.color.a = system.startColor.a * mathf::Clamp01((1.0f - t) / kFadeFraction);
    ++i;
  }

  if (!system.isEmitting() || dt <= 0) return;
  const uint32_t cap = uint32_t(std::clamp(system.maxParticles, 0, kParticlesPerEmitter));
  // At 20 particles a second and a step of 0.016, carry grows by 0.32, so the fourth step reaches
  // 1.28, emits one and keeps 0.28.
  e.carry += std::max(0.0f, system.rateOverTime) * dt;
  const Transform& t = system.transform();
  const Vec3 origin = t.position(), forward = t.forward(), right = t.right(), up = t.up();
  while (e.carry >= 1.0f) {
    e.carry -= 1.0f;
    // A full emitter still uses up its carry, so no burst follows when room appears.
    if (e.count >= cap) continue;
    // A direction inside a cone around the system's forward axis.
    const float angle = Next(e) * 2.0f * mathf::kPi;
    // The square root spreads directions evenly over the cone's disc; without it they would crowd
    // around the axis.
    const float spread = std::sqrt(Next(e)) * std::tan(kConeHalfAngle);
    const Vec3 dir = glm::normalize(forward + (right * std::cos(angle) + up * std::sin(angle)) * spread);
    Particle& q = p[e.count++];
    // Spread each particle's birth over the step so a long frame does not emit one clump.
    const float born = Next(e) * dt;
    q.velocity = dir * system.startSpeed;
    q.position = origin + q.velocity * born;
    q.age = born;
    q.lifetime = std::max(system.startLifetime, 1e-3f);
    q.size = system.startSize;
    q.color = system.startColor;
  }
}

}  // namespace engine
