// JoystickManager: the floating virtual joystick. Its cradle appears under the finger, the
// stick follows within a fixed range, an arrow shows the way, and it publishes the deflection
// on screen and as a horizontal world direction relative to the main camera.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/MonoSingleton.h"
#include "game/input/InputManager.h"

namespace game {

class JoystickManager : public MonoSingleton<JoystickManager> {
  ENGINE_COMPONENT(JoystickManager)

 public:
  // Deflections no longer than this read as none once through the curve.
  static constexpr float kDeadZone = 0.001f;

  // Maps a deflection's length in [0, 1] to the output's length.
  engine::AnimationCurve inputCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  // Where the joystick rests untouched: fractions of the screen's width (x) and height (y).
  engine::Vec3 screenRestPosition{0.5f, 0.2f, 0};
  // The stick's furthest deflection, in screen widths.
  float stickRange = 0.25f;
  // True: hidden until touched and faded out on release. False: always shown, drifting home.
  bool fadeOutAtRelease = true;
  float fadeOutSmoothing = 10;     // decay rate per second of the visibility
  float stickResetSmoothing = 10;  // decay rate per second of the stick's and cradle's return
  engine::Ref<engine::ui::RectTransform> cradle;
  engine::Ref<engine::ui::RectTransform> stick;  // a child of the cradle
  engine::Ref<engine::ui::RectTransform> directionIndicator;

  // Outputs, zero while inactive, between touches and in the first frame of a touch.
  engine::Vec2 screenDelta{0};
  engine::Vec3 cameraRelativeDelta{0};

  engine::Ref<engine::ui::CanvasGroup> canvas;  // its alpha is the joystick's visibility
  engine::Vec3 absoluteStickRestPosition{0};    // pixels
  bool isActive = false;
  // The main camera, taken when started: the stick's directions turn with its heading.
  engine::Ref<engine::Transform> mainCam;
  float targetAlpha = 0;
  float currentAlpha = 0;
  bool firstTouch = false;  // the next continue event is the first of a touch

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("inputCurve", inputCurve);
    v("screenRestPosition", screenRestPosition);
    v("stickRange", stickRange);
    v("fadeOutAtRelease", fadeOutAtRelease);
    v("fadeOutSmoothing", fadeOutSmoothing);
    v("stickResetSmoothing", stickResetSmoothing);
    v("cradle", cradle);
    v("stick", stick);
    v("directionIndicator", directionIndicator);
  }

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  // On with the session, off when it ends; either way the outputs start from zero.
  void SetActive(bool active);
  void OnTouchContinue(InputManager::TouchData data);
  void OnTouchEnd(InputManager::TouchData data);
  // Reshapes the length of `v` through the curve and keeps its direction.
  engine::Vec3 ApplyInputCurve(const engine::Vec3& v) const;

 private:
  void OnLevelStarted() { SetActive(true); }
  void OnLevelEnded() { SetActive(false); }
  void ShowIndicator(bool shown);
};

}  // namespace game
