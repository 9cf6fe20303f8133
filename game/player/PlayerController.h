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
#include "game/player/PlayerUnit.h"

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

  // Off the ship (in the sea or on an island) during a plunder.
  bool onPlunder = false;
  // During a plunder: standing on ground rather than swimming.
  bool onIsland = false;
  // Seconds since leaving the water.
  float dropTimer = 0;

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
  }

  void Awake() override;
  void Start() override;
  void Update() override;

  // Over the side to `landingTarget` (on the mesh beside the ship, at the captain's z), or back
  // up onto the deck. The agent stops placing him while he flies and is warped to the landing.
  void JumpToSea(const engine::Vec3& landingTarget);
  void JumpToShip(const engine::Vec3& landingTarget);
  // Ends a jump in flight where the captain is, with the model upright (he was felled).
  void StopJump();

  // From the captain to `origin` across the ground: (origin.x - x, 0, origin.z - z).
  engine::Vec3 GetProjectedDir(const engine::Vec3& origin) const;
  // The collider's rigid body belongs to the captain's object.
  static bool IsPlayer(const engine::Collider& collider);

  // Empties the carried stack, thrown overboard when animated; the carried stack and its
  // cannonballs plug in here with the captain's interactions.
  void DiscardAllCannonballs(bool /*animateCannonballs*/ = false) {}

  // The active ship's player spawn point, none without a ship; the ship manager's active ship
  // plugs in here.
  virtual engine::Transform* PlayerSpawnPoint() const { return nullptr; }
  // Whether the ship is in a sea battle; the ship manager's IsBattling plugs in here.
  virtual bool IsShipBattling() const { return false; }
  // Holds the deck-level visibility still while the captain is off the ship; the ship
  // visibility manager's BlockVisibilityChanges plugs in here.
  virtual void BlockShipVisibility(bool /*block*/) {}

 protected:
  // The ship manager's HarborEnteredEvent, subscribed when started; it plugs in here.
  virtual engine::Event<>* HarborEnteredEvent() const { return nullptr; }
  // Whether the carried stack holds cannonballs; the carried stack plugs in here.
  virtual bool CarriesCannonballs() const { return false; }
  // Pick-up, reload and storage fill at the ball source or cannon the captain stands by; the
  // captain's cannonball handling plugs in here.
  virtual void UpdateCannonballs() {}

 private:
  engine::Routine StartUp();
  engine::Routine SeaJump(engine::Vec3 landingTarget);
  engine::Routine ShipJump(engine::Vec3 landingTarget);
  void OnHarborEntered() { DiscardAllCannonballs(false); }
  void SwimAndWalk(float dt);
  void SetDripping(bool dripping);

  engine::RoutineHandle jump_;
};

}  // namespace game
