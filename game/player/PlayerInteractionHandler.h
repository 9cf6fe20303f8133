// PlayerInteractionHandler: the captain's side of the longer activities. It parks him at the use
// point of fishing, cooking or the helm until the screen is touched, and climbs him up the rope to
// the crow's nest and slides him back down to the deck.
#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/core/MonoSingleton.h"
#include "game/input/InputManager.h"
#include "game/player/IdleIndicators.h"
#include "game/player/PlayerUnit.h"

namespace game {

class AgentMover;

class PlayerInteractionHandler : public MonoSingleton<PlayerInteractionHandler> {
  ENGINE_COMPONENT(PlayerInteractionHandler)

 public:
  // The idle indicators the screens show while the captain is busy.
  using IdleIndicator = IdleIndicators::Kind;

  static constexpr float kParkSeconds = 0.5f;
  static constexpr float kTurnSeconds = 0.5f;
  // Height of the arc from the rope's top to the seat, over the straight line's middle.
  static constexpr float kNestArcHeight = 3.0f;
  // Above every other camera while the captain looks out from the nest.
  static constexpr int kNestCamPriority = 99;
  static constexpr const char* kDescentLog = "deactivebird";

  float travelTimeToNest = 1;
  float RopeJumpTravelTime = 1;
  float ropeLandingTime = 0.5f;
  engine::Ref<engine::VirtualCamera> nestCam;
  engine::Ref<engine::GameObject> fishingRod;
  engine::Ref<engine::Transform> playerHand;
  engine::Ref<engine::Transform> fakeRudder;
  // Its LookoutCollector is turned on while the captain sits in the crow's nest.
  engine::Ref<engine::GameObject> seaGoodsCollector;

  bool helming = false;
  bool fishing = false;
  bool Cooking = false;
  bool BirdViewing = false;

  engine::Ref<AgentMover> agentMover;
  engine::Ref<engine::NavMeshAgent> agent;
  CharacterAnimationLink characterAnimator;

  // A fishing, cooking or steering activity was ended.
  engine::Event<> CancelEvent;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("travelTimeToNest", travelTimeToNest);
    v("RopeJumpTravelTime", RopeJumpTravelTime);
    v("ropeLandingTime", ropeLandingTime);
    v("nestCam", nestCam);
    v("fishingRod", fishingRod);
    v("playerHand", playerHand);
    v("fakeRudder", fakeRudder);
    v("seaGoodsCollector", seaGoodsCollector);
  }

  void Awake() override;
  void Start() override;

  void ActivateFishing(engine::Transform* targetPoint);
  void ActivateCooking(engine::Transform* targetPoint);
  void ActivateHelming(engine::Transform* targetPoint);
  // Off the joystick, onto the mesh under `targetPoint`, facing its way, over kParkSeconds.
  void MoveToPosition(engine::Transform* targetPoint);
  // Ends fishing, cooking or steering (every touch does); the lookout is not ended by it.
  void CancelBehaviours();

  // Up the rope to `targetPoint`, then in an arc onto the seat `sitPos`.
  void ActivateBirdView(engine::Transform* targetPoint, engine::Transform* sitPos);
  // Down the rope to `landingPoint` on deck, wherever the climb had got to.
  void DeActivateBirdView(engine::Transform* landingPoint, engine::Transform* sitPos);

  bool IsNestRoutineRunning() const { return IsRoutineRunning(nestArc_); }

 protected:
  // The screens' idle indicator (through the IdleIndicators role).
  virtual void ShowIdleIndicator(IdleIndicator kind);
  virtual void HideIdleIndicator();
  // The stage's LookoutSpawner runs, and seaGoodsCollector listens to taps, during the lookout.
  virtual void SetCollectibleSpawner(bool running);
  virtual void SetSeaGoodsCollector(bool on);
  // The active ship's sails shown or hidden (through the CaptainsShip).
  virtual void AnimateSailVisibility(bool visible);

 private:
  void OnTouchStart(InputManager::TouchData /*data*/) { CancelBehaviours(); }
  void SetDriven(bool driven);
  void SetNestCamPriority(int priority);
  void SetJoystickCradleShown(bool shown);
  void SetRodShown(bool shown);
  // Ends the moves, turns, climbs and the arc in flight; none of their completions run.
  void StopMoves();
  engine::Routine NestArc(engine::Vec3 start, engine::Ref<engine::Transform> sitPos);
  engine::Routine AfterSlide();

  engine::TweenHandle move_;
  engine::TweenHandle turn_;
  engine::RoutineHandle nestArc_;
  engine::RoutineHandle afterSlide_;
};

}  // namespace game
