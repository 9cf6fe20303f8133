// HiddenUnderMenu: an element of the play screens (a button, a board over the world) that stays out
// of sight and takes no presses while the main menu is up, and shows once the session starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace game {

// Works through a canvas group on its own object (added when there is none), so whoever else shows,
// hides or activates the element keeps doing so; the group is only held shut until the first touch.
// Without a game manager (a scene with no session) it never hides.
class HiddenUnderMenu : public engine::Component {
  ENGINE_COMPONENT(HiddenUnderMenu)

 public:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void HideUntilStart();
  void OnLevelStarted();

  engine::Ref<engine::ui::CanvasGroup> group_;
  bool hiding_ = false;
  engine::ui::GroupState before_;
};

}  // namespace game
