// Transform: position, rotation and scale of a GameObject, its parent and its
// ordered children. World values are cached and recomputed when a parent moves.
#pragma once

#include <cstdint>

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;

enum class Space { World, Self };

class Transform : public Component {
  ENGINE_COMPONENT(Transform)

 public:
  Transform();
  ~Transform() override;

  // Counts changes to the shape of the object tree (a parent changed, a component added or removed,
  // objects destroyed), so a lookup along the tree can be remembered until the shape changes.
  static uint64_t hierarchyVersion();
  static void MarkHierarchyChanged();

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p);
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s);
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 position() const;
  void SetPosition(const Vec3& p);
  Quat rotation() const;
  void SetRotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 lossyScale() const;
  // Angles read back may differ from those set: (100, 0, 0) returns as about (80, 180, 180), which
  // is the same rotation.
  Vec3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
  Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  // Takes kUp as the up vector, so any roll about the forward axis is lost.
  void SetForward(const Vec3& f) { SetRotation(LookRotation(f, kUp)); }

  // Returns a reference to the cached matrix, whose contents can change on a later read after a
  // move; copy it to keep a value.
  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  // Rotation only, so the length of `d` is kept; TransformVector also applies scale, and
  // TransformPoint adds the translation.
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  Vec3 TransformVector(const Vec3& v) const;
  Vec3 InverseTransformVector(const Vec3& v) const;

  void Translate(const Vec3& delta, Space space = Space::Self);
  void Rotate(const Vec3& euler, Space space = Space::Self);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& target, const Vec3& up = kUp);

  Transform* parent() const { return parent_; }
  // Reparents; `worldPositionStays` keeps the world pose (the default), else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size() - childFront_ - childHoles_); }
  Transform* GetChild(int i) const {
    if (childHoles_ > 0) CompactChildren();
    return children_[childFront_ + static_cast<size_t>(i)];
  }
  const std::vector<Transform*>& children() const {
    if (childHoles_ > 0 || childFront_ > 0) CompactChildren();
    return children_;
  }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;  // true for itself too
  // A descendant by "a/b/c" path of names; null when absent.
  Transform* Find(std::string_view path) const;

  // For loaders and the inspector.
  void Fields(FieldVisitor& v) override;

 private:
  friend class GameObject;
  friend class Engine;
  void MarkDirty();
  void Detach();
  // Each child knows its slot here. A child taken out leaves a hole (the front and back ones are
  // trimmed at once), closed keeping the order of the others before the list is next read, so
  // taking many children away is linear. Growth compacts once holes outnumber the children.
  void AddChild(Transform* child);
  void RemoveChild(Transform* child);
  void CompactChildren() const;
  static void SetSceneRecursive(Transform& t, Scene* scene);

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  mutable std::vector<Transform*> children_;
  mutable size_t childFront_ = 0;   // slots before it are holes
  mutable size_t childHoles_ = 0;   // holes after the front
  mutable size_t siblingSlot_ = 0;  // place in the parent's children_
  // Cache filled by localToWorldMatrix and valid only while dirty_ is false; mutable so that const
  // getters can refresh it.
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  // Starts true so that the first read builds the cache.
  mutable bool dirty_ = true;
};

}  // namespace engine
