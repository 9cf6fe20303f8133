// PhysicsWorld: the engine module that runs the simulation in every fixed step. Colliders
// follow their transforms (whole moving hierarchies, static ones included), the world steps
// by the fixed delta, dynamic bodies write their poses back, then trigger and collision
// calls are raised. Structural changes (colliders and bodies enabled, disabled, moved to
// another body) are applied before the next step or query.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class Joint;
class Rigidbody;

class PhysicsWorld final : public EngineModule {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Current() { return Engine::Current().Module<PhysicsWorld>(); }

  void OnPhase(FramePhase phase) override;
  // One fixed step of `dt` seconds (the engine calls it with the fixed delta).
  void Simulate(float dt);
  // Applies pending structural changes and pushes moved transforms to the world.
  void SyncTransforms();

  // Layers and settings (see Physics).
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int layer) const;
  void SetLayerName(int layer, std::string name);
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  uint32_t LayerCollisionMask(int layer) const;
  Vec3 gravity() const;
  void SetGravity(const Vec3& g);
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }
  bool autoSyncTransforms() const { return autoSync_; }
  void SetAutoSyncTransforms(bool sync) { autoSync_ = sync; }

  // Queries (see Physics).
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit, uint32_t mask,
               QueryTriggerInteraction triggers);
  int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::span<RaycastHit> hits,
                 uint32_t mask, QueryTriggerInteraction triggers);
  int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results, uint32_t mask,
                    QueryTriggerInteraction triggers);
  int OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                 std::span<Collider*> results, uint32_t mask, QueryTriggerInteraction triggers);

  // Counts, for tests and tools.
  int colliderCount() const;
  int bodyCount() const;
  int triggerPairCount() const;
  int contactPairCount() const;

  // Called by the physics components.
  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void Add(Joint& j);
  void Remove(Joint& j);
  // Applies pending structural changes now.
  void Flush();
  Bounds ColliderBounds(const Collider& c);
  Rigidbody* AttachedBody(const Collider& c) const;
  void WakeUp(Rigidbody& rb);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool queriesHitTriggers_ = true;
  bool autoSync_ = false;
};

}  // namespace engine
