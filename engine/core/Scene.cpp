/*
 * Keeps a scene's list of root objects. AddRoot stores the slot in the object, RemoveRoot blanks
 * that slot without moving the others, and Compact closes the blanks in order and renumbers the
 * survivors.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/IndexedList.h"

namespace engine {

void Scene::AddRoot(GameObject* g) {
  g->rootIndex_ = roots_.size();
  roots_.push_back(g);
}

void Scene::RemoveRoot(GameObject* g) {
  const size_t i = g->rootIndex_;
  if (i >= roots_.size() || roots_[i] != g) return;
  roots_[i] = nullptr;
  ++holes_;
  g->rootIndex_ = kUnlisted;
}

void Scene::Compact() const {
  if (holes_ == 0) return;
  size_t kept = 0;
  for (GameObject* g : roots_) {
    if (!g) continue;
    g->rootIndex_ = kept;
    roots_[kept++] = g;
  }
  roots_.resize(kept);
  holes_ = 0;
}

void Scene::ClearRoots() {
  for (GameObject* g : roots_)
    if (g) g->rootIndex_ = kUnlisted;
  roots_.clear();
  holes_ = 0;
}

}  // namespace engine
