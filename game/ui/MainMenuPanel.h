// MainMenuPanel: the panel a stage comes up behind, with the level label, until the
// first touch starts the session. The screens manager takes it over when it lands.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace game {

class MainMenuPanel : public engine::Component {
  ENGINE_COMPONENT(MainMenuPanel)

 public:
  engine::Ref<engine::ui::Text> levelLabel;

  void Fields(engine::FieldVisitor& v) override { v("levelLabel", levelLabel); }
  void Start() override;
  void OnDestroy() override;

 private:
  void OnLevelStarted();
};

}  // namespace game
