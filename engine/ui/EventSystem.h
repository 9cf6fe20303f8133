// Pointer events for the UI: the handler interfaces components implement, and the
// EventSystem module that finds what is under a finger and delivers the events.
#pragma once

#include <span>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Screen.h"

namespace engine::ui {

class Canvas;
class Graphic;

struct PointerEventData {
  Vec2 position{0, 0};       // screen pixels, origin bottom-left
  Vec2 pressPosition{0, 0};  // where this pointer went down
  int pointerId = 0;
  GameObject* hit = nullptr;  // the element under the pointer for this event, if any
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

// Sent to the handler that took the press's position, wherever the pointer is released.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

// Sent when a pointer is released over the same click handler it went down on.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// Sent to the selected object when another press or a call takes the selection away.
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

// Finds the topmost element under a screen point and delivers press, release and click
// to the nearest object (itself or up its parents) that handles them. The input layer
// feeds it fingers through PointerDown and PointerUp.
//
// Screen canvases are tried first; only when none of their elements catches the point is the main
// camera's ray through it tried on the world canvases, where the nearest hit along the ray wins (within
// one canvas, the topmost element). A world canvas is hit from its front only: the side a camera
// looking along the canvas's forward sees.
class EventSystem final : public EngineModule {
 public:
  static EventSystem& Current() { return Engine::Current().Module<EventSystem>(); }

  // The window's size in pixels, which screen canvases lay out against: the engine's one Screen.
  void SetScreenSize(Vec2 pixels) { Screen::SetSize(static_cast<int>(pixels.x), static_cast<int>(pixels.y)); }
  Vec2 screenSize() const { return Screen::size(); }

  // The topmost element at the point that catches pointers, or null.
  Graphic* Raycast(Vec2 screen) const;
  // Every such element at the point, topmost first: the screen canvases', then the world canvases'
  // nearest first.
  void RaycastAll(Vec2 screen, std::vector<Graphic*>& out) const;
  // Whether `a` is drawn over `b`: higher canvas sorting order, then later in the hierarchy.
  static bool IsAbove(const Graphic& a, const Graphic& b);

  void PointerDown(Vec2 screen, int pointerId);
  void PointerUp(Vec2 screen, int pointerId);
  // True while the pointer is down and went down over an element.
  bool IsPointerOverUi(int pointerId) const;

  GameObject* currentSelected() const { return selected_.Get(); }
  // Deselects the previous object (IDeselectHandler) and selects `object` (may be null).
  void SetSelected(GameObject* object);

  std::span<Graphic* const> graphics() const { return graphics_; }
  std::span<Canvas* const> canvases() const { return canvases_; }

  void OnPhase(FramePhase) override {}
  void OnSceneUnloaded() override;

 private:
  friend class Graphic;
  friend class Canvas;
  struct Pointer {
    int id = 0;
    bool down = false;
    Vec2 pressPosition{0, 0};
    Ref<GameObject> pressHit, upTarget, clickTarget;
  };
  Pointer& PointerFor(int id);
  void Release(Pointer& p, Vec2 screen, bool allowClick);
  bool Hits(const Graphic& g, Vec2 screen) const;
  // Whether the ray meets `g` on a world canvas from the front, and how far along the ray.
  bool HitsWorld(const Graphic& g, const Ray& ray, float& distance) const;
  // The main camera's ray through the screen point; false without a camera or a world canvas.
  bool CameraRay(Vec2 screen, Ray& ray) const;

  void Register(Graphic* g);
  void Unregister(Graphic* g);
  void Register(Canvas* c);
  void Unregister(Canvas* c);

  std::vector<Graphic*> graphics_;
  std::vector<Canvas*> canvases_;
  std::vector<Pointer> pointers_;
  // RaycastAll's world hits with their distances, reused.
  struct WorldHit {
    Graphic* graphic;
    float distance;
  };
  mutable std::vector<WorldHit> worldHits_;
  Ref<GameObject> selected_;
};

}  // namespace engine::ui
