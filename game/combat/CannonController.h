// CannonController: the captain's swivel cannon on the quarterdeck. Once the enemy has opened
// fire he takes it through its prompt; its own camera looks out over the rail, a drag aims it,
// and its shooting controller fires on its own while he mans it. He leaves through the other
// prompt, or is put off it when the battle ends or the level fails.
#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/input/InputManager.h"

namespace game {

class CannonShootingController;
class InteractionCanvasController;
class PlayerCollisionSignaller;

class CannonController : public engine::Component {
  ENGINE_COMPONENT(CannonController)

 public:
  // The cannon camera's priority while he takes or mans the cannon, above the game cameras.
  static constexpr int kLivePriority = 100;
  static constexpr float kMoveToUsePoint = 0.3f;
  // How long taking and leaving the cannon each take.
  static constexpr float kChangeSeconds = 1;
  static constexpr float kMinPitch = -45, kMaxPitch = 40;
  static constexpr float kMaxYaw = 45;
  // Fraction per second with which shaft and barrel follow the aim.
  static constexpr float kAimFollowRate = 8;

  // The captain mans the cannon: from a second after taking it until a second after leaving it.
  bool inUse = false;
  engine::Ref<engine::Transform> cannonShaft;
  engine::Ref<engine::Transform> cannonBarrel;
  engine::Ref<engine::Transform> usePoint;
  engine::Ref<engine::VirtualCamera> CannonCam;
  engine::Ref<CannonShootingController> shootingController;
  // Degrees per screen width of finger movement.
  float sensitivity = 90;
  float xRotation = 0;
  float yRotation = 0;
  // The cannon may be taken: the enemy has opened fire and the battle goes on.
  bool isActive = false;
  // The prompt it shows or last showed.
  engine::Ref<InteractionCanvasController> interaction;
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;
  engine::Quat shaftRot{1, 0, 0, 0};
  engine::Quat barrelRot{1, 0, 0, 0};

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  // The "CptCannonEnter" prompt's action and status.
  void SetCannonInUse();
  bool IsValidForPlayer() const;
  // The "CptCannonLeave" prompt's action and status; once the battle is over he is put off.
  void ActivateCannonCanvas();
  bool IsValidForFPS();
  // Taking or manning the cannon, until the leave has begun.
  bool IsManned() const { return manned_; }

 private:
  engine::Routine SetCannonInUseRoutine();
  engine::Routine DeactivateCannonCanvas();
  void OnPlayerEntered();
  void OnPlayerExited();
  void OnTouchContinue(InputManager::TouchData data);
  void OnLevelFailed();
  bool OnBattleSide() const;
  // Hands the captain to the cannon (false) or back to the joystick (true).
  static void SetCaptainDriven(bool driven);
  void SetCamPriority(int priority);
  void HidePrompt(InteractionCanvasController* prompt);

  bool manned_ = false;
  engine::RoutineHandle take_;
  engine::RoutineHandle leave_;
  engine::TweenHandle placeTween_;
};

}  // namespace game
