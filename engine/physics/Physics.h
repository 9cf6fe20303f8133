// Physics: the scene-wide side of the physics module — named layers and which of them
// collide, gravity, and ray and overlap queries that write into the caller's buffers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"  // Bounds

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// How AddForce / AddTorque read their vector: a force (N) or an acceleration acting over
// the step, or an impulse (N·s) or a velocity change applied at once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// What a ray struck.
struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

// A contact between two solid colliders, as seen by one of them.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Vec3 point{0, 0, 0};             // where they touch (zero on exit)
  Vec3 normal{0, 0, 0};            // from the other collider towards this one (zero on exit)
  Vec3 relativeVelocity{0, 0, 0};  // the other body's velocity minus this one's, before the step
  Rigidbody* rigidbody() const;    // the other collider's body, if any
  GameObject* gameObject() const;
  Transform* transform() const;
};

class Physics {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr int kDefaultLayer = 0;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Layer names: layer 0 is "Default" and layer 2 "IgnoreRaycast"; the rest start unnamed.
  static int NameToLayer(std::string_view name);     // -1 for a name no layer has
  static const std::string& LayerToName(int layer);  // "" for an unnamed or out-of-range layer
  static void SetLayerName(int layer, std::string name);
  // The mask of the named layers; unknown names are skipped.
  static uint32_t GetMask(std::initializer_list<std::string_view> layerNames);

  // The collision matrix: ignored pairs raise neither contacts nor trigger calls.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Layers that `layer` collides with, as a mask.
  static uint32_t GetLayerCollisionMask(int layer);

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);
  // When true, every query first pushes moved transforms to the physics world.
  static bool autoSyncTransforms();
  static void SetAutoSyncTransforms(bool sync);
  // Pushes transforms changed since the last fixed step to the physics world now.
  static void SyncTransforms();

  // The nearest collider along the ray within `maxDistance`. A ray starting inside a
  // collider does not hit that collider.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                      uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider along the ray, nearest first; when `hits` is too small, the nearest that fit.
  // Returns how many were written.
  static int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                        std::span<RaycastHit> hits, uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere / box; returns how many were written (at most
  // results.size()).
  static int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results,
                           uint32_t layerMask = kAllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                        std::span<Collider*> results, uint32_t layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine
