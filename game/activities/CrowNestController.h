// CrowNestController: the rope at the foot of the main mast. While the ship sails and the captain
// walks freely, he can climb it into the crow's nest, where the lookout camera shows the sea and
// floating goods can be tapped. A nest that goes while he is up there brings him down first.
#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Transform.h"
#include "game/activities/BaseArcadeInteraction.h"

namespace game {

class PlayerCollisionSignaller;
class RopeController;
class ViewPointController;

class CrowNestController : public BaseArcadeInteraction {
  ENGINE_COMPONENT(CrowNestController)

 public:
  static constexpr const char* kClimbLog = "Looking for SunRise!";

  // The lookout camera, handed to the captain as he climbs.
  engine::Ref<engine::VirtualCamera> nestCam;
  // Where the climb ends, and the seat in the nest.
  engine::Ref<engine::Transform> ViewPoint;
  engine::Ref<engine::Transform> sittingPos;
  // Below this object, inactive ones included, found when first started.
  engine::Ref<RopeController> ropeController;
  // The spot in the nest that offers the way down, found below this object when first started.
  engine::Ref<ViewPointController> viewPointController;
  // The trigger on the same object that notices the captain.
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;

  void Fields(engine::FieldVisitor& v) override {
    BaseArcadeInteraction::Fields(v);
    v("nestCam", nestCam);
    v("ViewPoint", ViewPoint);
    v("sittingPos", sittingPos);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The prompt's action: the captain climbs into the nest.
  void Viewing();
  // The prompt's status: the ship sails and the captain walks freely.
  bool IsValid() const;
  // The captain climbed from this nest and has not come down since.
  bool IsLookingOut() const;

 private:
  void OnPlayerEntered();
  void OnPlayerExited();
  // Slides the captain down to the view point's landing, or to this spot's foot without one.
  void BringDown();

  bool lookingOut_ = false;
};

}  // namespace game
