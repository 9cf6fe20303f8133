// HelmController: the ship's wheel. While the captain holds it on a voyage the travel legs pass
// faster by its boost; he lets go as soon as the ship stops sailing or the screen is touched.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/activities/BaseArcadeInteraction.h"

namespace game {

class HelmController : public BaseArcadeInteraction {
  ENGINE_COMPONENT(HelmController)

 public:
  static constexpr const char* kHelmingLog = "Riding the Ship...";

  // Where the captain stands while steering.
  engine::Ref<engine::Transform> usePoint;
  // The visible wheel.
  engine::Ref<engine::Transform> HelmRudder;
  // Travel-time multiplier while steering.
  float boostCoeff = 1;
  // Set while a boost has to be undone.
  bool restoreBoost = false;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    BaseArcadeInteraction::Fields(v);
    v("usePoint", usePoint);
    v("HelmRudder", HelmRudder);
    v("boostCoeff", boostCoeff);
  }

  void Start() override;
  void Update() override;
  // The captain stepping into and out of the helm's area.
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // The prompt's action: the captain takes the wheel.
  void Helming();
  // The prompt's status: steering only while the ship sails.
  bool IsValid() const;

 protected:
  // The captain walking to the use point and holding the wheel, whether he still holds it, his
  // letting go, and the wheel's turn he gives it, all through the captain's interaction handler.
  virtual void ActivateHelming(engine::Transform* point);
  virtual bool IsCaptainHelming() const;
  virtual void CancelBehaviours();
  virtual engine::Quat RudderRotation() const;
  // The captain's helming animation; the character animator plugs in here.
  virtual void PlayHelmingAnimation() {}

 private:
  void ShowPrompt();
};

}  // namespace game
