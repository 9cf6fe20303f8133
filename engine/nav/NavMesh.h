// NavMesh: queries over every enabled NavMeshSurface (nearest point, paths, straight-line
// walks), and NavMeshModule, the registry of surfaces, sources and agents that moves the
// agents once a frame in FramePhase::Update, after every component's Update, so what
// scripts set in Update (a destination, a joystick velocity) moves the agent that frame
// and LateUpdate sees where it went.
//
// Points go in and come out in world space; each surface answers in its own frame, so a
// surface riding a moving object answers where the object is now.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/nav/NavMeshSource.h"

namespace engine {

class NavMeshSurface;
class NavMeshAgent;

struct NavMeshHit {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 0, 0};  // SamplePosition: the surface's up; Raycast: the wall that stopped the ray
  float distance = 0;
  int mask = 0;  // the area bit of the polygon hit
  bool hit = false;
  NavMeshSurface* surface = nullptr;
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

// A path as its corner points, start and end included.
struct NavMeshPath {
  NavMeshPathStatus status = NavMeshPathStatus::Invalid;
  std::vector<Vec3> corners;
  void Clear();
  float Length() const;
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;
  // How far from a mesh the ends of a path or an agent's destination may be, per axis.
  static constexpr Vec3 kProjectionExtents{2.0f, 2.0f, 2.0f};

  // The nearest point on any surface within `maxDistance` of `point`.
  static bool SamplePosition(const Vec3& point, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);
  // A path over one surface between the points nearest `from` and `to`. Partial when `to`
  // cannot be reached: it then ends at the reachable point nearest `to`. False (Invalid)
  // when either end is farther than kProjectionExtents from the surface.
  static bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path, int areaMask = AllAreas);
  // Walks the mesh straight from `from` toward `to`; true when something stops the walk
  // short of `to` (hit holds where), false when it gets there.
  static bool Raycast(const Vec3& from, const Vec3& to, NavMeshHit& hit, int areaMask = AllAreas);

  // The cost of crossing one unit of an area, for paths; 1 unless set (Jump: 2).
  static void SetAreaCost(int area, float cost);
  static float GetAreaCost(int area);
};

class NavMeshModule final : public EngineModule {
 public:
  NavMeshModule();
  static NavMeshModule& Current() { return Engine::Current().Module<NavMeshModule>(); }

  // Enabled surfaces on active objects.
  std::span<NavMeshSurface* const> surfaces() const { return surfaces_; }
  std::span<NavMeshSource* const> sources() const { return sources_; }
  std::span<NavMeshAgent* const> agents() const { return agents_; }
  // Changes whenever a surface is enabled, disabled or rebuilt.
  uint32_t surfacesVersion() const { return surfacesVersion_; }
  float areaCost(int area) const;
  void SetAreaCost(int area, float cost);

  void OnPhase(FramePhase phase) override;

 private:
  friend class NavMeshSurface;
  friend class NavMeshSource;
  friend class NavMeshAgent;
  template <class T>
  static void AddUnique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void RemoveItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
  }
  void SurfacesChanged() { ++surfacesVersion_; }

  std::vector<NavMeshSurface*> surfaces_;
  std::vector<NavMeshSource*> sources_;
  std::vector<NavMeshAgent*> agents_;
  uint32_t surfacesVersion_ = 1;
  float areaCosts_[NavArea::kCount];
};

}  // namespace engine
