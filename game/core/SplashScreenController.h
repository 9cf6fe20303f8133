// SplashScreenController: the entry scene's splash bar, filled over `fillDuration`
// seconds while the outside services start; the start-up waits for it.
#pragma once

#include "engine/ui/Graphic.h"
#include "game/core/MonoSingleton.h"

namespace game {

class SplashScreenController : public MonoSingleton<SplashScreenController> {
  ENGINE_COMPONENT(SplashScreenController)

 public:
  engine::Ref<engine::ui::Image> fillImage;
  float fillDuration = 5;
  bool splashScreenReady = false;
  float fill = 0;  // the bar's fill amount, 0 to 1

  void Fields(engine::FieldVisitor& v) override { v("fillImage", fillImage); }
  void Awake() override;
  void Start() override;

 private:
  engine::Routine FillBar();
  void SetFill(float amount);
};

}  // namespace game
