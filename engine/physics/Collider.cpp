/*
 * Connects collider components to the physics world and describes their geometry to it. Enabling
 * registers a component, which sets world_; disabling or destroying it unregisters it, and queries
 * made while world_ is null use the transform hierarchy or give an empty result. Each shape()
 * packs the fields into a small comparable value, so a field edit reaches the world as a changed
 * value.
 */
#include "engine/physics/Collider.h"

#include "engine/core/FieldChecks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/render/mesh/MeshLibrary.h"

namespace engine {

Collider::~Collider() {
  // Remove and the world's destructor both null world_, so a disabled collider skips this and a
  // collider may outlive its world.
  if (world_) world_->Remove(*this);
}

void Collider::Fields(FieldVisitor& v) {
  v("isTrigger", isTrigger);
  v("center", center);
}

void Collider::OnEnable() {
  PhysicsWorld::Current().Add(*this);
}

void Collider::OnDisable() {
  if (world_) world_->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (world_)
    if (Rigidbody* rb = world_->AttachedBody(*this)) return rb;
  // Reached when the world gives no body, as for a disabled collider. The walk starts at this
  // object and passes over disabled bodies, so an enabled one further up can still be found.
  for (const Transform* t = &transform(); t; t = t->parent()) {
    Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
    if (rb && rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

Bounds Collider::bounds() const {
  return world_ ? world_->ColliderBounds(*this) : Bounds{};
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.dimensions = size;
  return s;
}

void BoxCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("size", size);
}

void BoxCollider::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckSides(problems, "size", size, 0, kMaxContentLength);
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.dimensions = {radius, 0, 0};
  return s;
}

void SphereCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("radius", radius);
}

void SphereCollider::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckRange(problems, "radius", radius, 0, kMaxContentLength);
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.dimensions = {radius, height, 0};
  // The enum order gives the axis index: X is 0, Y is 1, Z is 2.
  s.axis = static_cast<int>(direction);
  return s;
}

void CapsuleCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("radius", radius);
  v("height", height);
  v("direction", direction);
}

void CapsuleCollider::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckRange(problems, "radius", radius, 0, kMaxContentLength);
  CheckRange(problems, "height", height, 0, kMaxContentLength);
}

void MeshCollider::SetMesh(std::span<const Vec3> positions, std::span<const uint32_t> indices) {
  vertices.assign(positions.begin(), positions.end());
  triangles.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) triangles[i] = static_cast<int>(indices[i]);
  // shape() carries no vertex data, so without a new version an edited mesh would compare equal to
  // the old one.
  MarkMeshChanged();
}

void MeshCollider::SetMesh(std::span<const Vec3> positions, std::span<const int> indices) {
  vertices.assign(positions.begin(), positions.end());
  triangles.assign(indices.begin(), indices.end());
  MarkMeshChanged();
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  s.dimensions = Vec3(0);
  s.convex = convex;
  s.meshVersion = meshVersion_;
  return s;
}

void MeshCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("convex", convex);
  v("vertices", vertices);
  v("triangles", triangles);
  v("fromRenderer", fromRenderer);
}

void MeshCollider::Awake() {
  // Vertices already present win over the renderer's mesh.
  if (!fromRenderer || !vertices.empty()) return;
  const auto* renderer = GetComponent<MeshRenderer>();
  const Mesh* mesh = renderer ? MeshLibrary::Current().Get(renderer->mesh) : nullptr;
  if (!mesh || mesh->positions.empty()) {
    LogWarning("MeshCollider '" + gameObject().Path() + "': no renderer mesh to take the shape of");
    return;
  }
  std::vector<uint32_t> indices(mesh->indexCount());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = mesh->Index(i);
  // SetMesh copies the data, so later edits to the renderer's mesh do not reach this collider.
  SetMesh(mesh->positions, indices);
}

}  // namespace engine
