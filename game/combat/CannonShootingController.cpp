/*
 * Drives the swivel cannon from LateUpdate, which reads the ball count and capacity from the
 * StorageBallSource found in Awake and uses them for the label, the fade and the shot. Label and
 * fade are kept up whether or not the cannon is manned, while the firing timer advances when
 * CannonController reports inUse, a ball is left and the level is active. A due shot runs in a
 * fixed order: Fire puts out the ball, the storage gives one up, and Recoil plays the kick.
 */
#include "game/combat/CannonShootingController.h"

#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Graphic.h"
#include "game/combat/CannonController.h"
#include "game/core/GameManager.h"
#include "game/economy/StorageBallSource.h"
#include "game/screens/MagazineCanvasManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ui/Billboard.h"
#include "game/ui/CameraManager.h"
#include "game/ui/CanvasVisibilityController.h"
#include "game/util/ContentBounds.h"
#include "game/util/PoolingManager.h"

namespace game {

void CannonShootingController::Fields(engine::FieldVisitor& v) {
  v("canvasCradle", canvasCradle);
  v("magazineCount", magazineCount);
  v("recoilTarget", recoilTarget);
  v("BulletPrefab", BulletPrefab);
  v("spawnPos", spawnPos);
  v("fireRate", fireRate);
}

void CannonShootingController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Seconds(problems, "fireRate", fireRate, true);
}

void CannonShootingController::Awake() {
  cannon = GetComponent<CannonController>();
  // The magazine and the label's fade sit beside the cannon, under its parent.
  const engine::Transform* parent = transform().parent();
  const engine::GameObject& around = parent ? parent->gameObject() : gameObject();
  ballStorage = around.GetComponentInChildren<StorageBallSource>(true);
  canvasVisibility = around.GetComponentInChildren<CanvasVisibilityController>(true);
}

void CannonShootingController::Start() {
  fireTimeStamp = 0;
}

const engine::Camera* CannonShootingController::MainCamera() {
  // The stage's camera manager keeps the main camera; asking the engine would search by tag each frame.
  if (const CameraManager* cameras = CameraManager::instance.Get())
    if (const engine::Camera* cam = cameras->mainCam.Get()) return cam;
  return engine::Camera::main();
}

void CannonShootingController::UpdateLabel(int count, int capacity) {
  // Both shown values start at -1, so the first call writes the text even for 0/0. Later calls
  // build a new string when a number has changed, not each frame.
  if (count == shownCount_ && capacity == shownCapacity_) return;
  shownCount_ = count;
  shownCapacity_ = capacity;
  if (engine::ui::Text* label = magazineCount.Get())
    label->text = std::to_string(count) + "/" + std::to_string(capacity);
}

void CannonShootingController::LateUpdate() {
  StorageBallSource* storage = ballStorage.Get();
  const int count = storage ? storage->currentBallCount : 0;
  const int capacity = storage ? storage->maxBallCount : 0;
  UpdateLabel(count, capacity);
  if (engine::Transform* cradle = canvasCradle.Get())
    if (const engine::Camera* cam = MainCamera()) FaceCamera(*cradle, *cam);
  const CannonController* gun = cannon.Get();
  const bool inUse = gun && gun->inUse;
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  if (CanvasVisibilityController* fade = canvasVisibility.Get()) {
    if (!inUse && ship && ship->IsBattling())
      fade->Show();
    else
      fade->Hide();
  }
  const GameManager* game = GameManager::instance.Get();
  const bool levelActive = !game || game->isLevelActive;
  // Without a storage the count is 0, so past this return storage is not null and is used
  // unchecked below. The timer is not reset here: time gathered before he steps away still counts
  // toward his next shot.
  if (!inUse || count < 1 || !levelActive) return;
  fireTimeStamp += engine::Time::deltaTime();
  // One shot at most leaves per frame, and the overshoot is dropped. With fireRate 0.5 and frames
  // of 0.2 s the sum runs 0.2, 0.4, 0.6, fires at 0.6 and starts again from 0.
  if (fireTimeStamp > fireRate) {
    fireTimeStamp = 0;
    Fire();
    storage->RemoveBall();
    Recoil(kRecoil);
  }
  // Reads the storage again, because count was taken before the shot.
  if (MagazineCanvasManager* magazine = MagazineCanvasManager::instance.Get())
    magazine->UpdateMagazineText(storage->currentBallCount, storage->maxBallCount);
}

void CannonShootingController::Fire() {
  const engine::GameObject* prefab = BulletPrefab.Get();
  const engine::Transform* at = spawnPos.Get();
  if (!prefab) return;
  const engine::Vec3 position = at ? at->position() : transform().position();
  const engine::Quat rotation = at ? at->rotation() : transform().rotation();
  bool fired = false;
  // Request may return null; the ball is then instantiated, just as when the prefab has no pool.
  if (Pool* pool = PoolingManager::PoolFor(*prefab)) fired = pool->Request(position, rotation) != nullptr;
  if (!fired) {
    engine::GameObject* ball = engine::Instantiate(*prefab, nullptr);
    ball->transform().SetPosition(position);
    // The ball is pushed along its own forward and up axes, so its rotation must be in place
    // before it launches.
    ball->transform().SetRotation(rotation);
    ball->SetActive(true);
  }
  MediumHaptic();
}

void CannonShootingController::Recoil(float coefficient) {
  engine::Transform* kick = recoilTarget.Get();
  if (!kick) return;
  // A kick still under way is stopped and z put back to 0 first, so quick shots do not add up. Out
  // and back take 0.2 s each, so a fireRate below 0.4 can cut a kick short.
  recoilTween_.Kill();
  const engine::Vec3 rest = kick->localPosition();
  kick->SetLocalPosition({rest.x, rest.y, 0});
  engine::Ref<engine::Transform> kicked(kick);
  recoilTween_ = engine::tween::LocalMoveZ(*kick, coefficient, kRecoilSeconds).OnComplete([this, kicked] {
    // The return leg takes over recoilTween_, so the next shot's Kill stops whichever leg is
    // running.
    if (engine::Transform* k = kicked.Get())
      recoilTween_ = engine::tween::LocalMoveZ(*k, 0, kRecoilSeconds).SetEase(engine::Ease::OutBounce);
  });
}

}  // namespace game
