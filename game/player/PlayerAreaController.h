// PlayerAreaController: a trigger volume with a world-space prompt that fades in while the captain
// stands inside; its buttons answer only once the prompt is fully shown. Entries can be blocked.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"

namespace game {

class PlayerController;

class PlayerAreaController : public engine::Component {
  ENGINE_COMPONENT(PlayerAreaController)

 public:
  static constexpr float kFadeRate = 15.0f;
  // Within this of its target the alpha snaps onto it.
  static constexpr float kSnapDistance = 0.01f;
  // The prompt catches presses only above this alpha.
  static constexpr float kPressableAlpha = 0.99f;

  // When not set, the first canvas group among the children, taken when created.
  engine::Ref<engine::ui::CanvasGroup> canvas;
  engine::Ref<PlayerController> player;
  float targetAlpha = 0;
  bool allowEntryTrigger = true;

  engine::Event<> PlayerEnteredEvent;
  engine::Event<> PlayerExitedEvent;

  void Fields(engine::FieldVisitor& v) override { v("canvas", canvas); }

  void Awake() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // Blocking forgets a captain standing inside without an exit event: he is noticed again only
  // after leaving and coming back.
  void ToggleTriggerEntry(bool state);
};

}  // namespace game
