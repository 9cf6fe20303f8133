/*
 * Builds a game object around the Transform made in its constructor, and leaves creation in a
 * scene, activation and component start-up to the current Engine. A later component is owned and
 * has its back pointer set before the engine hears of it, so it can already reach its siblings.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  // This Transform bypasses Attach, so the engine is never told of it here; the flags mark it as
  // already awoken.
  t->noLifecycle_ = true;
  t->awoken_ = true;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return Engine::Current().CreateGameObject(std::move(name), parent);
}

void GameObject::SetActive(bool active) { Engine::Current().SetActive(*this, active); }

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  Transform::MarkHierarchyChanged();
  Engine::Current().OnComponentAttached(raw);
  return raw;
}

std::string GameObject::Path() const {
  std::string path = name;
  for (const Transform* t = transform_->parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

}  // namespace engine
