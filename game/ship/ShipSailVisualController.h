// ShipSailVisualController: the look of one ship's sails and hull. The sails are normally hidden so
// that the deck stays in view; they fade in for the short preview shot when the ship moors, and the
// whole ship fades with a glow when it is swapped for the next one.
#pragma once

#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/util/BramoMaterialOverrider.h"

namespace game {

class ShipSailVisualController : public engine::Component {
  ENGINE_COMPONENT(ShipSailVisualController)

 public:
  static constexpr float sailFadeDuration = 0.5f;
  static constexpr float pulseFadeDuration = 2.0f;
  // The preview shot is live at this priority and idle at 0.
  static constexpr int kPreviewPriority = 99;
  // How long the preview holds the ship with her sails fully shown.
  static constexpr float kPreviewHold = 1.0f;

  // Sails shown at start; the ship swap sets it on the new ship.
  bool startWithSails = false;
  engine::Ref<engine::VirtualCamera> previewCam;
  std::vector<engine::Ref<BramoMaterialOverrider>> sailOverriders;
  std::vector<engine::Ref<BramoMaterialOverrider>> hullOverriders;
  // Sails followed by hull, built when created.
  std::vector<engine::Ref<BramoMaterialOverrider>> allOverriders;

  void Fields(engine::FieldVisitor& v) override {
    v("startWithSails", startWithSails);
    v("previewCam", previewCam);
    v("sailOverriders", sailOverriders);
    v("hullOverriders", hullOverriders);
  }

  void Awake() override;
  void Start() override;

  // At once: shown sails are enabled and opaque, hidden ones transparent and disabled.
  void SetSailVisibility(bool state);
  // Fades the sails in or out (linear, sailFadeDuration), a hidden sail's renderer switched off
  // when its fade ends; a fade still running is dropped first. Answers how long to wait for it.
  float AnimateSailVisibility(bool state);
  // The glow of the whole ship: true fades the pulse from 1 to 0, false from 0 to 1. Answers how
  // long to wait for it.
  float ShipFade(bool direction);
  // The harbor preview: the shot goes live, the sails fade in, hold, fade out, and the shot ends.
  void ShowHarborSequence();

 private:
  engine::Routine HarborSequence();
  void KillSailFades();
  void KillPulseFades();

  // One running fade per sail overrider and one glow per overrider of allOverriders.
  std::vector<engine::TweenHandle> sailFades_;
  std::vector<engine::TweenHandle> pulseFades_;
  engine::RoutineHandle harborSequence_;
};

}  // namespace game
