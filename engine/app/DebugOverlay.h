// The developer's overlay, toggled with F1 in the window: frame times, what the renderer drew, the scene
// tree, and the editor-set fields of the selected object's components, editable while the game runs.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/GameObject.h"

union SDL_Event;

namespace engine {

class Engine;
class RenderBackend;

class DebugOverlay {
 public:
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // F1 toggles the overlay; returns true for the key presses it takes.
  bool HandleEvent(const SDL_Event& e);
  // The frame's measured time, for the graph; kept while hidden so the graph is full when shown.
  void RecordFrame(double seconds);
  // Builds the overlay's windows inside an ImGui frame (nothing while hidden).
  void Draw(Engine& engine, const RenderBackend& backend);

  GameObject* selected() const { return selected_.Get(); }
  void Select(GameObject* object) { selected_ = object; }

 private:
  void DrawTree(GameObject& object);
  void DrawInspector(GameObject& object);

  static constexpr size_t kHistory = 120;
  bool visible_ = false;
  std::array<float, kHistory> frameMs_{};
  size_t next_ = 0, count_ = 0;
  Ref<GameObject> selected_;
};

}  // namespace engine
