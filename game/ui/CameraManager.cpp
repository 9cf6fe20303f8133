/*
 * Turns the session events of GameManager into camera priorities. Start subscribes one handler per
 * event, and each handler passes its phase to SetCam, with a win also playing the confetti. Until
 * the first event or an outside SetCam call, the cameras keep the priorities they came with.
 */
#include "game/ui/CameraManager.h"

#include "game/core/GameManager.h"

namespace game {

void CameraManager::Awake() {
  Register();
  if (IsStray()) return;
  // The order must match the values of CamType, because SetCam compares the array index with the
  // cast enum value.
  vcamArr = {menuCam, gameCam, winCam, failCam};
  // Children are not active yet while this object is being activated, so inactive ones count.
  impulseSource = GetComponentInChildren<engine::ImpulseSource>(true);
}

void CameraManager::Start() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  gm->LevelStartedEvent.Add(this, &CameraManager::OnLevelStarted);
  gm->LevelFailedEvent.Add(this, &CameraManager::OnLevelFailed);
  gm->LevelSuccessEvent.Add(this, &CameraManager::OnLevelSuccess);
}

void CameraManager::SetCam(CamType camType) {
  for (int i = 0; i < kCamTypeCount; ++i)
    if (engine::VirtualCamera* cam = vcamArr[static_cast<size_t>(i)].Get())
      cam->priority = i == static_cast<int>(camType) ? kLivePriority : kIdlePriority;
}

void CameraManager::Shake(float force) {
  if (engine::ImpulseSource* source = impulseSource.Get()) source->GenerateImpulse(force);
}

void CameraManager::OnLevelStarted() {
  SetCam(CamType::Game);
}

void CameraManager::OnLevelFailed() {
  SetCam(CamType::Fail);
}

void CameraManager::OnLevelSuccess() {
  SetCam(CamType::Win);
  if (engine::ParticleSystem* effect = confetti.Get()) effect->Play(true);
}

}  // namespace game
