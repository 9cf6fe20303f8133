// SailAreaController: the sail pad on the deck and its sail button. At the harbor a tap sends the
// crew aboard and then leaves the harbor; at a plunder spot or after a won battle it sails on at
// once. The button is offered once per stop, and only to a captain who steps onto the pad.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Selectable.h"

namespace game {

class PlayerShipManager;

class SailAreaController : public engine::Component {
  ENGINE_COMPONENT(SailAreaController)

 public:
  static constexpr float kGrowDelay = 0.1f;
  static constexpr float kScaleDuration = 0.5f;
  // How often the pad looks whether the captain has stepped off, and boarding whether all are aboard.
  static constexpr float kPadPollInterval = 0.1f;
  static constexpr float kBoardingPollInterval = 0.2f;
  // The boarding line lies this far to the world left of the ship's boarding limit.
  static constexpr float kBoardingLineOffset = 1.5f;
  static constexpr size_t kOverlapCapacity = 8;

  // Its click sails (bound when created).
  engine::Ref<engine::ui::Button> sailButton;
  // The pad's trigger volume.
  engine::Ref<engine::BoxCollider> trigger;
  // Result buffer of the pad's overlap test; what lies beyond the eighth collider is not seen.
  std::array<engine::Collider*, kOverlapCapacity> overlaps{};

  void Fields(engine::FieldVisitor& v) override {
    v("sailButton", sailButton);
    v("trigger", trigger);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  // Offers the sail button to the next captain who steps onto the pad.
  void Activate();
  void Sail();
  bool IsPlayerInside();

 protected:
  // Whether the pad's player area takes the captain in (and shows its button panel); the
  // captain's area triggers plug in here.
  virtual void ToggleTriggerEntry(bool /*state*/) {}
  // Raised when the victory screen is done after a won battle (through the VictoryPanel role).
  virtual engine::Event<>* VictoryPanelDoneEvent() const;
  // The crew: set boarding, their positions while they walk aboard, and boarding over (idle);
  // the crew roster plugs in here.
  virtual void StartCrewBoarding() {}
  virtual void GetCrewPositions(std::vector<engine::Vec3>& /*out*/) const {}
  virtual void EndCrewBoarding() {}
  // The waiting-for-crew image of the game screen (through the CrewWaitImage role).
  virtual void ToggleCrewImage(bool state);

 private:
  // The button is interactable and shown while offered, and neither once withdrawn.
  void OfferSailButton(bool offered);
  static engine::Routine TriggerEnablerRoutine(engine::Ref<SailAreaController> pad);
  engine::Routine BoardingRoutine();
  bool AnyoneAshore(float lineX);

  engine::Ref<PlayerShipManager> ship_;
  std::vector<engine::Vec3> crewPositions_;
  // The one trigger enabler of this pad: each arrival starts it over, so runs never pile up.
  engine::RoutineHandle triggerEnabler_;
};

}  // namespace game
