/*
 * Forwards static calls to the current PhysicsWorld, which holds the state, and lets a hit or a
 * collision find its object and body through the collider it stores. Nothing is cached here, so
 * each call acts on whichever world is current at that moment. Checks of layer ranges and empty
 * buffers are made in the world.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Looked up when called, not when the ray was cast, so the answer follows later changes of parent
// or body. The stored collider is a plain pointer: use the hit before that collider is destroyed.
Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}

Rigidbody* Collision::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}
GameObject* Collision::gameObject() const {
  return collider ? &collider->gameObject() : nullptr;
}
Transform* Collision::transform() const {
  return collider ? &collider->transform() : nullptr;
}

int Physics::NameToLayer(std::string_view name) {
  return PhysicsWorld::Current().NameToLayer(name);
}
const std::string& Physics::LayerToName(int layer) {
  return PhysicsWorld::Current().LayerToName(layer);
}
void Physics::SetLayerName(int layer, std::string name) {
  PhysicsWorld::Current().SetLayerName(layer, std::move(name));
}

// Sets one bit per known name: "Default" (0) and "IgnoreRaycast" (2) give 1 | 4 = 5. The test for
// a negative layer must come before the shift, which is undefined for -1. With no known name the
// mask is 0 and matches nothing.
uint32_t Physics::GetMask(std::initializer_list<std::string_view> layerNames) {
  uint32_t mask = 0;
  for (std::string_view name : layerNames)
    if (int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
  return mask;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  PhysicsWorld::Current().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  return PhysicsWorld::Current().GetIgnoreLayerCollision(layer1, layer2);
}
uint32_t Physics::GetLayerCollisionMask(int layer) {
  return PhysicsWorld::Current().LayerCollisionMask(layer);
}

Vec3 Physics::gravity() {
  return PhysicsWorld::Current().gravity();
}
void Physics::SetGravity(const Vec3& g) {
  PhysicsWorld::Current().SetGravity(g);
}
bool Physics::queriesHitTriggers() {
  return PhysicsWorld::Current().queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool hit) {
  PhysicsWorld::Current().SetQueriesHitTriggers(hit);
}
bool Physics::autoSyncTransforms() {
  return PhysicsWorld::Current().autoSyncTransforms();
}
void Physics::SetAutoSyncTransforms(bool sync) {
  PhysicsWorld::Current().SetAutoSyncTransforms(sync);
}
void Physics::SyncTransforms() {
  PhysicsWorld::Current().SyncTransforms();
}

// Writes `hit` only when something is struck; on a miss it keeps what the caller had in it.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().Raycast(origin, direction, maxDistance, &hit, layerMask, triggers);
}

// Null tells the world that the caller wants only the yes or no.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().Raycast(origin, direction, maxDistance, nullptr, layerMask, triggers);
}

int Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                        std::span<RaycastHit> hits, uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().RaycastAll(origin, direction, maxDistance, hits, layerMask, triggers);
}

int Physics::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().OverlapSphere(center, radius, results, layerMask, triggers);
}

int Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                        std::span<Collider*> results, uint32_t layerMask, QueryTriggerInteraction triggers) {
  return PhysicsWorld::Current().OverlapBox(center, halfExtents, orientation, results, layerMask, triggers);
}

}  // namespace engine
