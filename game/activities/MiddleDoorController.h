// MiddleDoorController: a pair of door leaves that open for good once their upgrade pad is bought,
// freeing the way below deck. While shut, an obstacle keeps the walkable area off the way through.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "game/ship/ShipDoor.h"

namespace game {

class UpgradeAreaController;

class MiddleDoorController : public ShipDoor {
  ENGINE_COMPONENT(MiddleDoorController)

 public:
  // The leaves swing this far (degrees about their local z axis, opposite ways) as they open.
  static constexpr float kOpenAngle = 155.0f;
  static constexpr float kOpenDuration = 2.0f;

  engine::Ref<engine::Transform> leftDoor;
  engine::Ref<engine::Transform> rightDoor;
  // Blocks the passage while the door is shut; switched off when it opens.
  engine::Ref<engine::GameObject> obstacle;
  bool isOpen = false;
  // The first pad below the door; none opens it at once.
  engine::Ref<UpgradeAreaController> upgradeArea;

  void Fields(engine::FieldVisitor& v) override {
    v("leftDoor", leftDoor);
    v("rightDoor", rightDoor);
    v("obstacle", obstacle);
  }

  void Awake() override;

  bool IsOpen() const override { return isOpen; }
  void Open();

 private:
  // The pad's stored level as the stage comes up.
  void OnLoaded(int level);
  void OnUpgrade(int level);

  engine::TweenHandle leftTween_;
  engine::TweenHandle rightTween_;
};

}  // namespace game
