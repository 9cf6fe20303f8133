// Scenes: the roots of the objects of one level, loaded by build index from the
// scene list. A load replaces the active scene at the end of the frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Scene;

// One entry of the scene list: how to build the scene's objects.
// `build` returns false (having logged why) when the content is bad.
struct SceneInfo {
  std::string name;
  std::function<bool(Scene&)> build;
};

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<GameObject*>& GetRootGameObjects() const {
    Compact();
    return roots_;
  }
  int rootCount() const { return static_cast<int>(roots_.size() - holes_); }
  bool isLoaded() const { return loaded_; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  // Each root knows its place here. Taking one out leaves a hole that is closed, keeping the
  // order of the others, before the list is next read: a batch of destroys compacts once.
  void AddRoot(GameObject* g);
  void RemoveRoot(GameObject* g);
  void Compact() const;
  void ClearRoots();
  std::string name_;
  int buildIndex_;
  mutable std::vector<GameObject*> roots_;
  mutable size_t holes_ = 0;
  bool loaded_ = false;
};

// Static front for the scene list of the current engine.
class SceneManager {
 public:
  static void SetSceneList(std::vector<SceneInfo> scenes);
  static int sceneCountInBuildSettings();
  // Deferred to the end of the frame.
  static void LoadScene(int buildIndex);
  static Scene& GetActiveScene();
  // Makes a root object survive scene loads.
  static void DontDestroyOnLoad(GameObject* root);
};

}  // namespace engine
