#include "game/activities/MiddleDoorController.h"

#include "engine/tween/TweenShortcuts.h"
#include "game/player/WalkableAreaManager.h"
#include "game/upgrades/UpgradeAreaController.h"

namespace game {

void MiddleDoorController::Awake() {
  // While the tree wakes its children are not active in the hierarchy yet: look at switched-off ones too.
  upgradeArea = gameObject().GetComponentInChildren<UpgradeAreaController>(true);
  UpgradeAreaController* area = upgradeArea.Get();
  if (!area) {
    Open();
    return;
  }
  area->AreaLoadedEvent.Add(this, &MiddleDoorController::OnLoaded);
  area->AreaUpgradedEvent.Add(this, &MiddleDoorController::OnUpgrade);
}

void MiddleDoorController::OnLoaded(int level) {
  // The walkable area's first build comes after the stage has started, so it already sees the way open.
  if (level > 0) Open();
}

void MiddleDoorController::OnUpgrade(int /*level*/) {
  if (isOpen) return;
  Open();
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
}

void MiddleDoorController::Open() {
  isOpen = true;
  if (engine::Transform* left = leftDoor.Get()) {
    leftTween_.Kill();
    leftTween_ =
        engine::tween::LocalRotate(*left, {0, 0, kOpenAngle}, kOpenDuration).SetEase(engine::Ease::OutBounce);
  }
  if (engine::Transform* right = rightDoor.Get()) {
    rightTween_.Kill();
    rightTween_ = engine::tween::LocalRotate(*right, {0, 0, -kOpenAngle}, kOpenDuration)
                      .SetEase(engine::Ease::OutBounce);
  }
  if (engine::GameObject* block = obstacle.Get()) block->SetActive(false);
}

}  // namespace game
