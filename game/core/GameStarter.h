// GameStarter: the full-screen element of a stage that turns the player's first
// touch into the start of the play session. Each stage load waits for its own.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace game {

class GameStarter : public engine::Component, public engine::ui::IPointerDownHandler {
  ENGINE_COMPONENT(GameStarter)

 public:
  bool ready = false;

  void Start() override { ready = true; }
  void OnPointerDown(const engine::ui::PointerEventData& data) override;
};

}  // namespace game
