// GameObject: a named node of a scene with a Transform, components, a layer and
// an active flag. Created and destroyed through the Engine; reached through Ref.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/IndexedList.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

// Owns its components through components_, whose first entry is the Transform made by the
// constructor; transform_ is a plain pointer to that same entry, so the entry must stay in place
// as long as the object lives.
class GameObject final : public Object {
 public:
  static constexpr const char* kTypeName = "GameObject";
  // Creates an object in the active scene (under `parent` when given).
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  std::string name;
  int layer = 0;
  std::string tag;

  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Ownership passes to the component list; the returned pointer is only a typed view of it, kept
  // from before the conversion to Component.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto* c = new T(std::forward<A>(args)...);
    Attach(std::unique_ptr<Component>(c));
    return c;
  }
  // Adds a component that was made elsewhere (loaders, Instantiate).
  Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

  // Matches derived types too and returns the first in list order, so asking for Component itself
  // yields the Transform. Active state is not looked at.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Appends without clearing `out`, which lets GetComponentsInChildren gather a whole subtree into
  // one vector.
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  // All components, the Transform first.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Slash-separated names from the scene root, for messages.
  std::string Path() const;

 private:
  friend class Engine;
  friend class Transform;
  friend class Scene;
  explicit GameObject(std::string n);
  Component* Attach(std::unique_ptr<Component> c);

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  size_t engineIndex_ = 0;
  // Zero is a valid place in a list, so "not a root" needs the separate kUnlisted value.
  size_t rootIndex_ = kUnlisted;  // place in its scene's roots, while it is a root
  bool activeSelf_ = true;
  // Starts false although activeSelf_ starts true; until it is set, the child searches below find
  // nothing unless includeInactive is passed.
  bool activeInHierarchy_ = false;
  bool persistent_ = false;
};

// Depth-first with this object first: a match here beats one in a child, and a first child's whole
// subtree is searched before the second child.
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children()) {
    GameObject& g = child->gameObject();
    // The parent is known to be active at this point, so the child's own flag is enough to rule
    // out its branch.
    if (!includeInactive && !g.activeSelf()) continue;
    if (T* t = g.GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (Transform* child : transform_->children()) {
    GameObject& g = child->gameObject();
    if (!includeInactive && !g.activeSelf()) continue;
    g.GetComponentsInChildren<T>(out, includeInactive);
  }
}

// The search begins at this object, not at its parent, and the nearest match wins.
template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    const GameObject& g = t->gameObject();
    // Skips rather than stops, because an inactive object can still have active ancestors: from a
    // switched-off child of an active parent, the parent is still searched.
    if (!includeInactive && !g.activeInHierarchy()) continue;
    if (T* c = g.GetComponent<T>()) return c;
  }
  return nullptr;
}

// Component's lookups are defined here because their bodies need the complete GameObject; they
// forward to the owner, so gameObject_ must be set first.
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}

}  // namespace engine
