// CollectSeaGoods: while the captain looks out from the crow's nest, a tap on the screen collects the
// floating goods under the finger. It is the captain's LookoutCollector.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/input/InputManager.h"
#include "game/player/Lookout.h"

namespace game {

class CollectSeaGoods : public engine::Component, public LookoutCollector {
  ENGINE_COMPONENT(CollectSeaGoods)

 public:
  // Whether taps collect; a scene that sets it listens from the start.
  bool currentState = false;

  void Fields(engine::FieldVisitor& v) override { v("currentState", currentState); }
  void Start() override;
  void OnDestroy() override;

  // Switches tap collection on or off; switching to the present state does nothing.
  void ToggleState(bool state) override;

 private:
  void OnTouchStart(InputManager::TouchData data);
  void Listen();
  void StopListening();

  // The input manager listened to, so the same one is left.
  engine::Ref<InputManager> input_;
  InputManager::TouchDelegate::Id listener_;
  bool listening_ = false;
};

}  // namespace game
