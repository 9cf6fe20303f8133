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
  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  bool isLoaded() const { return loaded_; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  int buildIndex_;
  std::vector<GameObject*> roots_;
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
