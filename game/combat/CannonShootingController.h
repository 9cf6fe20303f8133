// CannonShootingController: the firing of the captain's swivel cannon. While he mans it, it fires
// a physics ball from its magazine every fireRate seconds until the magazine is empty; a label
// over the cannon shows the balls left, and fades in while the cannon waits for him in a battle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine {
class Camera;
}  // namespace engine

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace game {

class CannonController;
class CanvasVisibilityController;
class StorageBallSource;

class CannonShootingController : public engine::Component {
  ENGINE_COMPONENT(CannonShootingController)

 public:
  static constexpr float kRecoil = 0.75f;
  static constexpr float kRecoilSeconds = 0.2f;

  engine::Ref<engine::Transform> canvasCradle;
  engine::Ref<engine::ui::Text> magazineCount;
  engine::Ref<engine::Transform> recoilTarget;
  // The CaptainCannonBall template.
  engine::Ref<engine::GameObject> BulletPrefab;
  engine::Ref<engine::Transform> spawnPos;
  // Seconds between two shots.
  float fireRate = 0.5f;
  // Time gathered toward the next shot.
  float fireTimeStamp = 0;
  engine::Ref<StorageBallSource> ballStorage;
  engine::Ref<CannonController> cannon;
  engine::Ref<CanvasVisibilityController> canvasVisibility;

  void Fields(engine::FieldVisitor& v) override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 protected:
  // A medium-impact haptic pulse; the device's haptics plug in here.
  virtual void MediumHaptic() {}

 private:
  void Fire();
  void Recoil(float coefficient);
  void UpdateLabel(int count, int capacity);
  static const engine::Camera* MainCamera();

  int shownCount_ = -1;
  int shownCapacity_ = -1;
  engine::TweenHandle recoilTween_;
};

}  // namespace game
