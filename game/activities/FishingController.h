// FishingController: the fishing spot. While the ship sails the captain can sit down here and pull
// in a batch of trade goods every period until a touch or the ship's stop ends it; time left over
// from an interrupted bout counts toward the next first catch.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/activities/BaseArcadeInteraction.h"
#include "game/player/PlayerUnit.h"
#include "game/util/TimedBout.h"

namespace game {

class PlayerCollisionSignaller;

class FishingController : public BaseArcadeInteraction {
  ENGINE_COMPONENT(FishingController)

 public:
  static constexpr const char* kFishingLog = "Catching Fish...";

  // Seconds between two catches.
  float fishingRate = 1;
  // Where the captain stands to fish; the goods fly from here.
  engine::Ref<engine::Transform> fishingPoint;
  // The rod lying at the spot, hidden while the captain fishes with it.
  engine::Ref<engine::GameObject> fishStick;

  // The trigger on the same object that notices the captain.
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;
  CharacterAnimationLink characterAnimator;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    BaseArcadeInteraction::Fields(v);
    v("fishingRate", fishingRate);
    v("fishingPoint", fishingPoint);
    v("fishStick", fishStick);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCancel() override;

  // The prompt's action: the captain starts fishing.
  void Fishing();
  // The prompt's status: fishing only while the ship sails.
  bool IsValid() const;
  bool IsFishing() const { return bout_.running(); }

 private:
  void OnPlayerEntered();
  void OnPlayerExited();

  // A catch every fishingRate; the time toward the next is kept across bouts.
  TimedBout bout_;
};

}  // namespace game
