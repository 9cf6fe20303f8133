// TouchSurface: the full-screen UI element whose presses and releases drive the input manager.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace game {

class TouchSurface : public engine::Component,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler {
  ENGINE_COMPONENT(TouchSurface)

 public:
  void OnPointerDown(const engine::ui::PointerEventData& data) override;
  void OnPointerUp(const engine::ui::PointerEventData& data) override;
};

}  // namespace game
