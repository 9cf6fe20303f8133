// PlayerController: the captain's main component. Its movement side places him on the ship, hands his
// position to the shaders, tells swimming from walking and carries him over the side and back.
#pragma once

#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "game/core/MonoSingleton.h"
#include "game/player/CannonballHandling.h"
#include "game/player/PlayerUnit.h"
#include "game/player/StackController.h"

namespace game {

class AgentMover;

class PlayerController : public MonoSingleton<PlayerController> {
  ENGINE_COMPONENT(PlayerController)

 public:
  // Id of the global shader vector "_n_PlayerPosition", looked up once per process.
  static int posID;
  // Out of the water, the captain drips this long.
  static constexpr float kDripSeconds = 3.5f;
  // Above this motion a swimmer leaves a wake; below it he treads water.
  static constexpr float kSwimMotion = 0.45f;
  // The sea jump splashes the first time the captain drops below this height.
  static constexpr float kSplashHeight = 0.1f;
  // Steps of the sea jump shorter than this keep the dive pose as it was.
  static constexpr float kDivePoseStep = 0.01f;
  static constexpr float kCradleReturnSeconds = 0.25f;
  // Above this speed the captain walks past ball sources and cannons without using them.
  static constexpr float kHandlingSpeed = 1.0f;
  // A picked-up ball appears this high above its source.
  static constexpr float kBallSpawnHeight = 5.0f;
  // Balls thrown overboard fly this long to this side x (mirrored on the captain's side) and height.
  static constexpr float kThrowSeconds = 0.85f;
  static constexpr float kThrowSideX = 12.5f;
  static constexpr float kThrowLandingY = -2.0f;

  // The visual model's parent, tilted into a dive during the sea jump.
  engine::Ref<engine::Transform> meshCradle;
  engine::Ref<engine::ParticleSystem> splashEffect;
  // Layers that count as solid ground under a swimmer.
  int islandMask = 0;
  // Length of the downward ray that looks for that ground.
  float swimLimit = 1;
  float seaJumpDuration = 1;
  float shipJumpDuration = 1;
  // Over [0, 1]: the share of the height still to fall (1 to 0, above 1 for a hop), the share of
  // the way across (0 to 1, both jumps), and the share of the climb back made (0 to 1).
  engine::AnimationCurve seaJumpVerticalCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
  engine::AnimationCurve seaJumpHorizontalCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::AnimationCurve shipJumpVerticalCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  // The swimming wake and the treading-water waves.
  engine::Ref<engine::ParticleSystem> swimParticle;
  engine::Ref<engine::ParticleSystem> swimwveparticle;
  // Water dripping from the captain after he leaves the sea.
  std::vector<engine::Ref<engine::ParticleSystem>> dropParticles;

  engine::Ref<PlayerUnit> unit;
  engine::Ref<AgentMover> mover;
  engine::Ref<engine::NavMeshAgent> agent;
  CharacterAnimationLink characterAnimator;

  // The cannonball model that is carried, and over [0, 1] the share of a thrown ball's drop made.
  engine::Ref<engine::GameObject> ballPrefab;
  engine::AnimationCurve cannonballDropCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  // The carried stack; the first one on the captain's object or below it when not set.
  engine::Ref<StackController> stack;
  // The ball source (a component taking the CannonballSource role) and the cannon whose triggers
  // the captain is in.
  engine::Ref<engine::Component> ballSource;
  float ballPickupTimestamp = 0;
  engine::Ref<engine::Component> cannon;

  // Off the ship (in the sea or on an island) during a plunder.
  bool onPlunder = false;
  // During a plunder: standing on ground rather than swimming.
  bool onIsland = false;
  // Seconds since leaving the water.
  float dropTimer = 0;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("meshCradle", meshCradle);
    v("splashEffect", splashEffect);
    v("islandMask", islandMask);
    v("swimLimit", swimLimit);
    v("seaJumpDuration", seaJumpDuration);
    v("shipJumpDuration", shipJumpDuration);
    v("seaJumpVerticalCurve", seaJumpVerticalCurve);
    v("seaJumpHorizontalCurve", seaJumpHorizontalCurve);
    v("shipJumpVerticalCurve", shipJumpVerticalCurve);
    v("swimParticle", swimParticle);
    v("swimwveparticle", swimwveparticle);
    v("dropParticles", dropParticles);
    v("ballPrefab", ballPrefab);
    v("cannonballDropCurve", cannonballDropCurve);
    v("stack", stack);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // Over the side to `landingTarget` (on the mesh beside the ship, at the captain's z), or back
  // up onto the deck. The agent stops placing him while he flies and is warped to the landing.
  void JumpToSea(const engine::Vec3& landingTarget);
  void JumpToShip(const engine::Vec3& landingTarget);
  // Ends a jump in flight where the captain is, with the model upright (he was felled).
  void StopJump();

  // A ship swap at the harbor, in its three steps: the captain stands still while the old ship
  // fades; once the new one is in place the walkable areas are built on it and he is set down at
  // `spawn`; when the bridges are out again he walks on from there.
  void HoldForShipSwap();
  void SetDownOnSwappedShip(const engine::Transform* spawn);
  void ReleaseAfterShipSwap();

  // From the captain to `origin` across the ground: (origin.x - x, 0, origin.z - z).
  engine::Vec3 GetProjectedDir(const engine::Vec3& origin) const;
  // The collider's rigid body belongs to the captain's object.
  static bool IsPlayer(const engine::Collider& collider);

  // Empties the carried stack; animated, the balls are thrown overboard on the captain's side,
  // each flight hosted by the game manager so it outlives him.
  void DiscardAllCannonballs(bool animateCannonballs = false);
  // The remembered cannon and ball source while they live, else null.
  CannonLoading* RememberedCannon() const;
  CannonballSource* RememberedBallSource() const;

  // The active ship's player spawn point, none without a ship (or without a CaptainsShip).
  virtual engine::Transform* PlayerSpawnPoint() const;
  // Whether the ship is in a sea battle.
  virtual bool IsShipBattling() const;
  // Holds the deck-level visibility still while the captain is off the ship: raises
  // ShipVisibilityBlockedEvent, which the ship's visibility manager listens to.
  virtual void BlockShipVisibility(bool block) { ShipVisibilityBlockedEvent.Raise(block); }
  engine::Event<bool> ShipVisibilityBlockedEvent;

 protected:
  // The ship manager's HarborEnteredEvent, subscribed when started.
  virtual engine::Event<>* HarborEnteredEvent() const;
  // The ship manager's PlunderLeftEvent, subscribed when started.
  virtual engine::Event<>* PlunderLeftEvent() const;
  // A medium-impact haptic pulse; the device's haptics plug in here.
  virtual void MediumHaptic() {}

 private:
  engine::Routine StartUp();
  engine::Routine SeaJump(engine::Vec3 landingTarget);
  engine::Routine ShipJump(engine::Vec3 landingTarget);
  void OnHarborEntered() { DiscardAllCannonballs(false); }
  // A captain still in the sea or on the island when the ship sails on jumps back aboard: the
  // island sinks and the water closes behind the ship.
  void OnPlunderLeft();
  void SwimAndWalk(float dt);
  void SetDripping(bool dripping);
  bool CarriesCannonballs() const;
  // Pick-up, reload and storage fill at the ball source or cannon the captain stands by.
  void UpdateCannonballs();
  static engine::Routine ThrowBall(engine::Ref<engine::Transform> ball, float sideX,
                                   engine::AnimationCurve curve);

  engine::RoutineHandle jump_;
};

}  // namespace game
