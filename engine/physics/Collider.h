// Colliders: the shapes an object takes part in physics with. A collider with no rigid
// body on its object or up its parents is static; one under a body moves with that body.
// Field edits (size, radius, center, isTrigger) take effect at the next fixed step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderState;
}

enum class CapsuleDirection { X, Y, Z };

// What a collider's physics shape is built from; the world rebuilds the shape when it changes.
struct ColliderShape {
  enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  Vec3 dimensions{1, 1, 1};  // box: size; sphere: (radius, 0, 0); capsule: (radius, height, 0)
  int axis = 1;              // capsule direction
  bool convex = false;       // mesh only
  uint32_t meshVersion = 0;  // mesh only
  friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

class Collider : public Component {
 public:
  static constexpr const char* kTypeName = "Collider";
  ~Collider() override;

  // A trigger reports overlaps (OnTriggerEnter/Exit) instead of colliding.
  bool isTrigger = false;
  // Offset of the shape in the object's local space.
  Vec3 center{0, 0, 0};

  // The nearest rigid body on this object or up its parents; null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the shape; empty while the collider is disabled.
  Bounds bounds() const;
  virtual ColliderShape shape() const = 0;

  void Fields(FieldVisitor& v) override;
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)

 public:
  Vec3 size{1, 1, 1};
  ColliderShape shape() const override;
  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
};

class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)

 public:
  float radius = 0.5f;
  ColliderShape shape() const override;
  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
};

// A capsule along `direction`: `height` is end to end, caps included.
class CapsuleCollider : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)

 public:
  float radius = 0.5f;
  float height = 2;
  CapsuleDirection direction = CapsuleDirection::Y;
  ColliderShape shape() const override;
  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
};

// A triangle mesh in the object's local space. Non-convex meshes are for static and
// kinematic objects; on a dynamic body the smallest convex shape around its vertices is used.
class MeshCollider : public Collider {
  ENGINE_COMPONENT(MeshCollider)

 public:
  bool convex = false;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
  // Takes the shape of the MeshRenderer on the same object when it wakes with no mesh of its
  // own, so content can give a piece of terrain one description for its looks and its ground.
  bool fromRenderer = false;

  // Replaces the mesh (a procedural mesh's positions and index list).
  void SetMesh(std::span<const Vec3> positions, std::span<const uint32_t> indices);
  void SetMesh(std::span<const Vec3> positions, std::span<const int> indices);
  // Call after editing `vertices` or `triangles` in place.
  void MarkMeshChanged() { ++meshVersion_; }

  ColliderShape shape() const override;
  void Fields(FieldVisitor& v) override;
  void Awake() override;

 private:
  uint32_t meshVersion_ = 0;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::CapsuleDirection, "X", "Y", "Z");
