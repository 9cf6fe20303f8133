// Engine: owns every object, runs the frame loop in a fixed phase order and keeps
// the clocks, the scene list, the routine scheduler and the optional modules.
//
// Frame order: input → fixed steps (FixedUpdate, physics, contacts) → Update →
// routines and delayed calls → tweens → animation → LateUpdate → camera → render →
// end of frame (due destroys, saves, scene load).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace engine {

enum class FramePhase { Input, FixedStep, Update, Tweens, Animation, LateUpdate, Camera, Render, EndOfFrame };

// A subsystem that takes part in the frame (tweens, physics, cameras, render...).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void OnPhase(FramePhase phase) = 0;
  virtual void OnSceneUnloaded() {}
};

// Components of one per-frame phase, in creation order; safe to change mid-iteration. Removal
// leaves a hole that the next pass compacts away.
class PhaseList {
 public:
  explicit PhaseList(int slot) : slot_(slot) {}
  void Add(Component* c);
  void Remove(Component* c);
  template <class F>
  void ForEach(F&& f) {
    if (depth_ == 0) Settle();  // holes and additions left since the last pass
    ++depth_;
    for (size_t i = 0, n = items_.size(); i < n; ++i)
      if (Component* c = items_[i]) f(c);
    if (--depth_ == 0) Settle();
  }
  size_t Size() const { return items_.size() - holes_ + pending_.size() - pendingHoles_; }

 private:
  void Settle();
  void Reindex(size_t from);
  int slot_;
  int depth_ = 0;
  size_t holes_ = 0, pendingHoles_ = 0;
  std::vector<Component*> items_;
  std::vector<Component*> pending_;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // One frame of `unscaledDt` seconds.
  void Step(double unscaledDt);
  // Steps `frames` frames of `dt` each.
  void Run(int frames, double dt);
  // Steps fixed frames of `dt` until at least `seconds` of unscaled time have passed.
  void RunFor(double seconds, double dt);

  TimeState& time() { return time_; }
  ApplicationSettings& app() { return app_; }
  RoutineScheduler& routines() { return routines_; }

  // Objects.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  void Destroy(Object* obj, float delay = 0);
  // Deep copy of `original` and its children, references inside it remapped to the copy.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          Transform* parent = nullptr);
  // The deep copy Instantiate makes, without activating it: a template root when
  // `asTemplate` (loaders build prefabs from prefabs this way).
  GameObject* CopyTree(const GameObject& original, Transform* parent, bool asTemplate);
  size_t ObjectCount() const { return objects_.size(); }
  // Templates (prefabs) live outside every scene, inactive and never awoken.
  GameObject* CreateTemplate(std::string name);
  // While true, new objects are not activated (loaders build a whole tree first).
  void SetSuppressActivation(bool suppress) { suppressActivation_ = suppress; }
  bool suppressActivation() const { return suppressActivation_; }
  // Runs Awake/OnEnable on a tree built while activation was suppressed.
  void ActivateTree(GameObject& root);

  // Scenes.
  void SetSceneList(std::vector<SceneInfo> scenes) { sceneList_ = std::move(scenes); }
  int SceneCount() const { return static_cast<int>(sceneList_.size()); }
  void LoadScene(int buildIndex) { pendingLoad_ = buildIndex; }
  // Loads at once (start-up and tests); returns false when the content was bad.
  bool LoadSceneNow(int buildIndex);
  Scene& ActiveScene() { return *activeScene_; }
  Scene& PersistentScene() { return *persistentScene_; }
  void DontDestroyOnLoad(GameObject* root);

  // Application events.
  void Pause(bool paused);
  void Quit();

  // Modules, created on first use and kept for the engine's life.
  template <class M>
  M& Module() {
    for (auto& [type, m] : modules_)
      if (type == typeid(M)) return static_cast<M&>(*m);
    auto owned = std::make_unique<M>();
    M& ref = *owned;
    modules_.emplace_back(typeid(M), std::move(owned));
    return ref;
  }
  template <class M>
  M* FindModule() {
    for (auto& [type, m] : modules_)
      if (type == typeid(M)) return static_cast<M*>(m.get());
    return nullptr;
  }

  // Called by GameObject and Component.
  void OnComponentAttached(Component* c);
  void SetActive(GameObject& g, bool active);
  void SetEnabled(Component& c, bool enabled);
  void OptOut(Component* c, int phase);
  void OnReparented(GameObject& g, bool wasActiveInHierarchy);

 private:
  friend class GameObject;
  void RunPhase(FramePhase phase);
  void StartPass();
  void ActivateHierarchy(GameObject& g);
  void DeactivateHierarchy(GameObject& g);
  void RaiseEnable(Component* c);
  void RaiseDisable(Component* c);
  void DestroyNow(Object* o);
  void DestroyTree(GameObject& g);
  void CollectTree(GameObject& g, std::vector<GameObject*>& out);
  void EndOfFrame();
  void UnloadScene(Scene& scene);
  void RemoveObject(GameObject* g);
  std::vector<RefBase>& SnapshotChildren(GameObject& g);

  TimeState time_;
  ApplicationSettings app_;
  RoutineScheduler routines_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> templates_;
  PhaseList fixedUpdate_{0}, update_{1}, lateUpdate_{2};
  std::vector<RefBase> startQueue_, startScratch_;
  std::vector<RefBase> destroyQueue_, destroyScratch_;
  struct DelayedDestroy {
    RefBase target;
    double due;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<SceneInfo> sceneList_;
  std::unique_ptr<Scene> activeScene_, persistentScene_, templateScene_;
  int pendingLoad_ = -1;
  uint64_t nextOrder_ = 1;
  bool suppressActivation_ = false;
  std::vector<std::pair<std::type_index, std::unique_ptr<EngineModule>>> modules_;
  Engine* previous_ = nullptr;
  std::deque<std::vector<RefBase>> snapshots_;  // one per depth of a (de)activation; deque keeps references stable
  size_t snapshotDepth_ = 0;
};

// Shorthands the game uses.
inline void Destroy(Object* obj, float delay = 0) { Engine::Current().Destroy(obj, delay); }
inline GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(original, parent);
}
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& original, Transform* parent = nullptr) {
  GameObject* copy = Engine::Current().Instantiate(original.gameObject(), parent);
  return copy ? copy->template GetComponent<T>() : nullptr;
}

}  // namespace engine
