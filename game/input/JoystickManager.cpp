/*
 * Converts the input manager's touch events into a stick deflection and draws the joystick to
 * match. Level start and end switch it on and off. While it is on, the first continue event of a
 * touch places the cradle, later ones compute screenDelta and cameraRelativeDelta, and the end
 * event zeroes both. LateUpdate handles looks alone: it fades the canvas and, once no touch is in
 * progress, brings the stick and cradle back.
 */
#include "game/input/JoystickManager.h"

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {
namespace {

using engine::Vec2;
using engine::Vec3;
using engine::ui::RectTransform;
using engine::ui::RectTransformUtility;

float ScreenWidth() {
  return static_cast<float>(engine::Screen::width());
}

// A camera looking straight down flattens its forward to nothing: that axis contributes nothing.
Vec3 NormalizedOrZero(const Vec3& v) {
  const float length = glm::length(v);
  return length > 1e-6f ? v / length : Vec3(0);
}

// Puts the element's pivot at a point given in screen widths from the bottom-left.
void PlaceAt(RectTransform& rt, const Vec3& units) {
  RectTransformUtility::PlaceAtScreenPoint(rt, Vec2(units) * ScreenWidth());
}

Vec2 ScreenPosition(const RectTransform& rt) {
  Vec2 screen{0, 0};
  rt.LocalToScreen({0, 0}, screen);
  return screen;
}

}  // namespace

void JoystickManager::Awake() {
  Register();
  if (IsStray()) return;
  canvas = GetComponent<engine::ui::CanvasGroup>();
  if (canvas) canvas->alpha = 0;
  screenDelta = Vec2(0);
  cameraRelativeDelta = Vec3(0);
  ShowIndicator(false);
  // Fractions become pixels here, once: (0.5, 0.2) on a 1000 by 2000 screen gives (500, 400).
  absoluteStickRestPosition = Vec3(Vec2(screenRestPosition) * engine::Screen::size(), 0);
  if (cradle) RectTransformUtility::PlaceAtScreenPoint(*cradle, Vec2(absoluteStickRestPosition));
}

void JoystickManager::Start() {
  if (engine::Camera* cam = engine::Camera::main()) mainCam = &cam->transform();
  if (InputManager* input = InputManager::instance.Get()) {
    input->TouchContinueEvent.Add(this, &JoystickManager::OnTouchContinue);
    input->TouchEndEvent.Add(this, &JoystickManager::OnTouchEnd);
  }
  if (GameManager* gm = GameManager::instance.Get()) {
    gm->LevelStartedEvent.Add(this, &JoystickManager::OnLevelStarted);
    gm->LevelEndedEvent.Add(this, &JoystickManager::OnLevelEnded);
  }
}

void JoystickManager::SetActive(bool active) {
  // A repeated call with the same state must not wipe the deflection of a touch in progress.
  if (isActive == active) return;
  isActive = active;
  targetAlpha = active && !fadeOutAtRelease ? 1.0f : 0.0f;
  // A finger already down when the session begins is treated as a new touch at its next continue
  // event.
  firstTouch = active;
  screenDelta = Vec2(0);
  cameraRelativeDelta = Vec3(0);
}

void JoystickManager::OnTouchContinue(InputManager::TouchData data) {
  if (!isActive) return;
  if (firstTouch) {
    firstTouch = false;
    if (cradle) PlaceAt(*cradle, data.currentPos);
    ShowIndicator(true);
    // Clears any offset left over if the last touch's drift back had not finished.
    if (stick) stick->anchoredPosition = Vec2(0);
    if (fadeOutAtRelease) targetAlpha = 1;
    return;
  }

  const float length = glm::length(data.absoluteDelta);
  // The negated comparisons also catch NaN, and they keep a zero stickRange out of the division
  // below.
  if (!(length > 0) || !(stickRange > 0)) {
    screenDelta = Vec2(0);
    cameraRelativeDelta = Vec3(0);
    return;
  }

  // With a stickRange of 0.25, a drag of (0.3, 0.4) has length 0.5 and is clamped to (0.15, 0.2);
  // divided by the range, screenDelta becomes (0.6, 0.8), which is full deflection.
  const Vec3 clamped = engine::ClampMagnitude(data.absoluteDelta, stickRange);
  if (stick) PlaceAt(*stick, data.initialPos + clamped);
  if (directionIndicator) {
    // Signed angle from screen up to the deflection, counter-clockwise positive.
    const float degrees = std::atan2(-data.absoluteDelta.x, data.absoluteDelta.y) * engine::mathf::kRad2Deg;
    directionIndicator->transform().SetRotation(engine::AngleAxis(degrees, {0, 0, 1}));
  }

  screenDelta = Vec2(clamped) / stickRange;
  Vec3 forward(0), right(0);
  // Dropping y and normalizing again keeps a tilted camera from shortening the forward axis.
  // Without a camera both axes stay zero, so cameraRelativeDelta is zero while screenDelta still
  // works.
  if (engine::Transform* cam = mainCam.Get()) {
    const Vec3 f = cam->forward(), r = cam->right();
    forward = NormalizedOrZero({f.x, 0, f.z});
    right = NormalizedOrZero({r.x, 0, r.z});
  }
  // Built from the screenDelta that has not been through the curve yet; swapping this with the
  // next line would shape the length twice.
  cameraRelativeDelta = forward * screenDelta.y + right * screenDelta.x;
  screenDelta = Vec2(ApplyInputCurve(Vec3(screenDelta, 0)));
  cameraRelativeDelta = ApplyInputCurve(cameraRelativeDelta);
}

void JoystickManager::OnTouchEnd(InputManager::TouchData) {
  screenDelta = Vec2(0);
  cameraRelativeDelta = Vec3(0);
  if (directionIndicator) directionIndicator->transform().SetRotation(engine::Quat(1, 0, 0, 0));
  ShowIndicator(false);
  if (fadeOutAtRelease) targetAlpha = 0;
  firstTouch = true;
}

Vec3 JoystickManager::ApplyInputCurve(const Vec3& v) const {
  const float m = glm::length(v);
  // Also keeps a zero length out of the division below.
  if (!(m > kDeadZone)) return Vec3(0);
  return v / m * inputCurve.Evaluate(m);
}

void JoystickManager::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  currentAlpha = BramoUtilities::Decay(currentAlpha, targetAlpha, fadeOutSmoothing, dt);
  // Snaps values close to either end, so the canvas reaches exactly 0 or 1.
  if (currentAlpha < 0.0001f) currentAlpha = 0;
  if (currentAlpha > 0.999f) currentAlpha = 1;
  if (canvas) canvas->alpha = currentAlpha;

  const InputManager* input = InputManager::instance.Get();
  // During a touch OnTouchContinue places the stick, and a drift here would pull against it. The
  // End state still counts as a touch, so the return waits for None.
  if (input && input->touchState != InputManager::TouchState::None) return;
  if (stick)
    stick->anchoredPosition =
        Vec2(BramoUtilities::Decay(Vec3(stick->anchoredPosition, 0), Vec3(0), stickResetSmoothing, dt));
  // A joystick that fades out leaves its cradle where the last touch put it, since the next first
  // touch moves it anyway.
  if (!fadeOutAtRelease && cradle) {
    const Vec3 at(ScreenPosition(*cradle), 0);
    RectTransformUtility::PlaceAtScreenPoint(
        *cradle, Vec2(BramoUtilities::Decay(at, absoluteStickRestPosition, stickResetSmoothing, dt)));
  }
}

void JoystickManager::ShowIndicator(bool shown) {
  if (directionIndicator) directionIndicator->gameObject().SetActive(shown);
}

void JoystickManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "stickRange", stickRange, 0.0f, 1.0f);
  bounds::Rate(problems, "fadeOutSmoothing", fadeOutSmoothing);
  bounds::Rate(problems, "stickResetSmoothing", stickResetSmoothing);
}

}  // namespace game
