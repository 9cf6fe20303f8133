// CookingController: the galley stove. While the ship sails the captain can cook here and earns a
// batch of trade goods every period as long as he stays at the stove; each bout starts afresh.
#pragma once

#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/activities/BaseArcadeInteraction.h"
#include "game/player/PlayerUnit.h"
#include "game/util/TimedBout.h"

namespace game {

class PlayerCollisionSignaller;

class CookingController : public BaseArcadeInteraction {
  ENGINE_COMPONENT(CookingController)

 public:
  static constexpr const char* kCookingLog = "Cooking...";

  // The stove's fire, burning while the captain cooks.
  engine::Ref<engine::ParticleSystem> fireEffect;
  // The captain is at the stove: set when cooking starts, cleared when he leaves the area.
  bool isOccuiped = false;
  // Seconds between two meals.
  float cookingRate = 1;
  // Where the captain stands to cook; the goods fly from here.
  engine::Ref<engine::Transform> playerUsePoint;

  // The trigger on the same object that notices the captain.
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;
  CharacterAnimationLink characterAnimator;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    BaseArcadeInteraction::Fields(v);
    v("fireEffect", fireEffect);
    v("cookingRate", cookingRate);
    v("playerUsePoint", playerUsePoint);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCancel() override;

  // The prompt's action: the captain starts cooking.
  void Cooking();
  // The prompt's status: cooking only while the ship sails.
  bool IsValid() const;
  bool IsCooking() const { return bout_.running(); }

 private:
  void OnPlayerEntered();
  void OnPlayerExited();

  // A meal every cookingRate the captain stands at the stove; each bout starts afresh.
  TimedBout bout_;
};

}  // namespace game
