// PlayerUnit: the captain's hit points. Hits flash him, knock him back and show his health bar; at
// zero health he collapses, the screen goes black and he stands up again at the ship's spawn point.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/routine/Routine.h"
#include "game/player/BaseUnit.h"
#include "game/util/BramoMaterialOverrider.h"

namespace game {

class AgentMover;

// The animation triggers the captain's components pull and the motion they read. The character
// animator takes this role when it lands (the captain finds it on his object); until then a
// captain without one plays nothing and reads no motion.
class CharacterAnimation {
 public:
  virtual ~CharacterAnimation() = default;
  virtual void TriggerDeathAnimation() {}
  virtual void ReturnToMovementAnimation() {}
  virtual void StartWaterJumpAnimation() {}
  virtual void FinishWaterJumpAnimation() {}
  virtual void JumpToShipAnimation() {}
  virtual void SwitchToSwimming() {}
  // Cannonballs in the captain's arms, the rope to the crow's nest, the lookout's pose.
  virtual void SetCarrying(bool /*carrying*/) {}
  virtual void StartRopeClimbAnimation() {}
  virtual void StartBirdEyeAnimation() {}
  // The idle activities and the treasure dig.
  virtual void FishingAnimation() {}
  virtual void FishReelAnimation() {}
  virtual void CookingAnimation() {}
  virtual void TriggerDigAnimation() {}
  // Hammering at a damaged spot of the ship; ReturnToMovementAnimation ends it.
  virtual void SetRepairAnimation() {}
  // Raised at the frame of the dig clip where the spade comes out; none while no animation relays
  // its events, and the dig then times itself.
  virtual engine::Event<>* DigCompleteEvent() { return nullptr; }
  // The smoothed "Motion" value: how fast the character is seen to move.
  virtual float CurrentMotion() const { return 0; }
};

// The CharacterAnimation on an object, held no longer than the component that provides it;
// reads as one that does nothing when there is none.
class CharacterAnimationLink {
 public:
  void Find(const engine::GameObject& object);
  CharacterAnimation& Get() const;
  CharacterAnimation* operator->() const { return &Get(); }

 private:
  engine::Ref<engine::Component> host_;
  CharacterAnimation* animation_ = nullptr;
};

class PlayerUnit : public BaseUnit {
  ENGINE_COMPONENT(PlayerUnit)

 public:
  static constexpr float kHealthBarSeconds = 3.0f;  // the bar stays this long after the last hit
  static constexpr int kPulseCount = 2;             // the hit flash
  static constexpr float kPulseDelay = 0.05f;
  static constexpr float kCollapseSeconds = 2.0f;  // lying dead before the screen fades
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kBlackSeconds = 0.55f;        // from the fade's start to the respawn
  static constexpr float kRespawnHoldSeconds = 0.25f;  // from the respawn to the fade back in

  // Knock-back speed added per hit, in units per second.
  float knockbackCoeff = 5;

  // The captain's sword, off while he lies dead.
  engine::Ref<engine::Component> meleeAttack;
  CharacterAnimationLink animator;
  engine::Ref<AgentMover> mover;
  engine::Ref<engine::NavMeshAgent> agent;
  // The hit flash of every model part, switched-off ones included.
  std::vector<engine::Ref<BramoMaterialOverrider>> overriders;
  // Game time until which the health bar stays shown.
  float damageTimestamp = 0;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    UnitFields(v);
    v("knockbackCoeff", knockbackCoeff);
  }

  void Start() override;
  void Update() override;

 protected:
  // Shows or hides the health bar, every frame; the bar's canvas visibility control among the
  // captain's children plugs in here.
  virtual void SetHealthBarVisible(bool /*visible*/) {}
  // Fades of the whole screen to black and back (through the ScreenFader role).
  virtual void FadeOutScreen(float duration);
  virtual void FadeInScreen(float duration);
  // The captain's melee attack on his object, when none was set; the island melee attack plugs in here.
  virtual engine::Component* FindMeleeAttack() const { return nullptr; }

 private:
  void OnDamaged(BaseUnit& unit, float damage, engine::Vec3 origin);
  void OnDied(BaseUnit& unit);
  engine::Routine DeathRoutine();

  engine::RoutineHandle death_;
};

}  // namespace game
