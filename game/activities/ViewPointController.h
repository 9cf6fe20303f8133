// ViewPointController: the spot in the crow's nest. Two seconds after the captain arrives it offers
// the way back down to the deck, and it brings him down by itself as soon as the ship stops
// sailing, or when it goes while he is up there.
#pragma once

#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "game/activities/BaseArcadeInteraction.h"

namespace game {

class CrowNestController;
class PlayerCollisionSignaller;
class RopeController;

class ViewPointController : public BaseArcadeInteraction {
  ENGINE_COMPONENT(ViewPointController)

 public:
  static constexpr float kPromptDelay = 2.0f;
  static constexpr const char* kDescentLog = "Going Down for real!";
  static constexpr const char* kExitConsoleLog = "OnPlayerExit";
  static constexpr const char* kCancelConsoleLog = "CancelViewing";

  // Where the captain lands back on deck, and the seat he leaves.
  engine::Ref<engine::Transform> landingPoint;
  engine::Ref<engine::Transform> sitPoint;
  // Below this object's parent, inactive ones included, found when first started.
  engine::Ref<RopeController> ropeController;
  // The nest this spot belongs to, if it stands below one.
  engine::Ref<CrowNestController> nest;
  // The trigger on the same object that notices the captain.
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;

  void Fields(engine::FieldVisitor& v) override {
    BaseArcadeInteraction::Fields(v);
    v("landingPoint", landingPoint);
    v("sitPoint", sitPoint);
  }

  void Awake() override;
  // Takes no part in the captain's cancel handling.
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The prompt's action, and the ship's stop: the captain slides back down to the deck.
  void CancelViewing();
  // The prompt's status: the way down is always open.
  bool IsValid() const { return true; }
  // Waits kPromptDelay, then offers the way down.
  engine::Routine ActivateInteraction();

 private:
  void OnPlayerEntered();
  void OnPlayerExited();
  // The captain is up in this spot's lookout.
  bool HoldsCaptain() const;
};

}  // namespace game
