// RenderWorld: what the backend reads from the current engine each frame: the
// enabled renderers, the global shader properties, the scene's render settings and the quads of the
// canvases standing in the world.
#pragma once

#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/PropertySheet.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/WorldDrawList.h"

namespace engine {

class Renderer;

class RenderWorld final : public EngineModule {
 public:
  static RenderWorld& Current() { return Engine::Current().Module<RenderWorld>(); }

  PropertySheet& globals() { return globals_; }
  const PropertySheet& globals() const { return globals_; }
  RenderSettings& settings() { return settings_; }
  // Renderers that are enabled on active objects, in no particular order.
  std::span<Renderer* const> renderers() const { return renderers_; }
  // Rebuilt by the UI in the frame's render phase; empty when nothing stands in the world.
  WorldDrawList& worldUi() { return worldUi_; }
  const WorldDrawList& worldUi() const { return worldUi_; }

  void OnPhase(FramePhase) override {}

 private:
  friend class Renderer;
  void Add(Renderer* r);
  void Remove(Renderer* r);

  PropertySheet globals_;
  RenderSettings settings_;
  std::vector<Renderer*> renderers_;
  WorldDrawList worldUi_;
};

}  // namespace engine
