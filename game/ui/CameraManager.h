// CameraManager: the four phase cameras of a stage (menu, game, win, fail), switched
// on the session events, the confetti of a win and the camera shakes of the game.
#pragma once

#include <array>

#include "engine/camera/Camera.h"
#include "engine/camera/ImpulseSource.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/MonoSingleton.h"

namespace game {

class CameraManager : public MonoSingleton<CameraManager> {
  ENGINE_COMPONENT(CameraManager)

 public:
  enum class CamType { Menu = 0, Game = 1, Win = 2, Fail = 3 };
  static constexpr int kCamTypeCount = 4;
  // The selected phase camera's priority; the others drop to kIdlePriority.
  static constexpr int kLivePriority = 50;
  static constexpr int kIdlePriority = 0;

  engine::Ref<engine::Camera> mainCam;
  engine::Ref<engine::VirtualCamera> menuCam;
  engine::Ref<engine::VirtualCamera> gameCam;
  engine::Ref<engine::VirtualCamera> winCam;
  engine::Ref<engine::VirtualCamera> failCam;
  engine::Ref<engine::ParticleSystem> confetti;
  // The phase cameras indexed by CamType, built when created.
  std::array<engine::Ref<engine::VirtualCamera>, kCamTypeCount> vcamArr;
  // The first impulse source among the children, found when created.
  engine::Ref<engine::ImpulseSource> impulseSource;

  void Fields(engine::FieldVisitor& v) override {
    v("mainCam", mainCam);
    v("menuCam", menuCam);
    v("gameCam", gameCam);
    v("winCam", winCam);
    v("failCam", failCam);
    v("confetti", confetti);
  }

  void Awake() override;
  void Start() override;

  // Makes that phase camera live: it gets kLivePriority, the other three kIdlePriority.
  void SetCam(CamType camType);
  // A camera shake of `force` (0.75 for a player cannon, 0.5 for an enemy one).
  void Shake(float force);

 private:
  void OnLevelStarted();
  void OnLevelFailed();
  void OnLevelSuccess();
};

}  // namespace game

ENGINE_ENUM_NAMES(game::CameraManager::CamType, "Menu", "Game", "Win", "Fail");
