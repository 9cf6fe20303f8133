// The captain on the navigation mesh: joystick-driven inertia and facing, the walkable areas and
// their rebuilds, hits, death and respawn, the jumps between ship and sea and swimming ashore.
// The stage is built here: a boxed deck with a mast and rails, a sea area beside it with an
// island under the water, and a harbor dock whose area starts switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "game/core/GameManager.h"
#include "game/input/JoystickManager.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerUnit.h"
#include "game/player/WalkableAreaManager.h"
#include "game/util/BramoMaterialOverrider.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

// A power of two, so it is exact in binary: 64 steps make 1 s with no rounding, and the loops
// below can count frames in place of seconds (32 for half a second).
constexpr float kDtf = 1.0f / 64.0f;
// Walkable edges lie the agent radius (0.3) inside walls and rims, give or take a voxel.
constexpr float kRadius = 0.3f;
// The tolerance where a mesh edge decides the position; half of it, 0.06, is allowed where he is
// set down or respawns away from an edge.
constexpr float kVoxel = 0.12f;
// The shelf carries this layer and the captain's islandMask carries its bit, 1 << 9; the two must
// agree for the island test to find ground.
constexpr int kIslandLayer = 9;
const Vec3 kSpawn{-1, 1, -5};

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance) {
  // A NaN coordinate makes the distance NaN and this comparison false, so a broken position fails
  // instead of slipping through.
  if (glm::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is "
                                       << glm::distance(actual, expected) << " from (" << expected.x << ", "
                                       << expected.y << ", " << expected.z << ")";
}

// Guards the hit that comes from the captain's own position, where normalizing a zero offset would
// give NaN.
bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The animation calls the captain made, in order, and a motion value the test dictates.
class RecordingAnimator : public Component, public CharacterAnimation {
  ENGINE_COMPONENT(RecordingAnimator)

 public:
  // Grows for the whole test and is never cleared: Saw() looks back over everything since the
  // start, while calls.back() tells what he was last asked to show.
  std::vector<std::string> calls;
  float motion = 0;

  void TriggerDeathAnimation() override { calls.push_back("Death"); }
  void ReturnToMovementAnimation() override { calls.push_back("ReturnToMovement"); }
  void StartWaterJumpAnimation() override { calls.push_back("WaterJumpStart"); }
  void FinishWaterJumpAnimation() override { calls.push_back("WaterJumpFinish"); }
  void JumpToShipAnimation() override { calls.push_back("JumpToShip"); }
  // Recorded under a different word than the method's name; the swimming test compares against
  // this string.
  void SwitchToSwimming() override { calls.push_back("WaterMovement"); }
  float CurrentMotion() const override { return motion; }
  bool Saw(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

// Records the screen fades and the health bar the captain asks for.
class TestUnit : public PlayerUnit {
  ENGINE_COMPONENT(TestUnit)

 public:
  // One request for a fade. The time is when it was asked for, not when it is complete: a 0.5 s
  // fade out asked for at 2.0 s is black at 2.5 s.
  struct Fade {
    bool out;
    float duration;
    double at;
  };
  std::vector<Fade> fades;
  // Holds only the latest request, so a test that wants to know how long the bar was up has to
  // sample it after each frame.
  bool barShown = false;

 protected:
  void SetHealthBarVisible(bool visible) override { barShown = visible; }
  void FadeOutScreen(float duration) override { fades.push_back({true, duration, Time::timeAsDouble()}); }
  void FadeInScreen(float duration) override { fades.push_back({false, duration, Time::timeAsDouble()}); }
};

// Answers for the ship: its spawn point and battle, and records the visibility blocks.
class TestCaptain : public PlayerController {
  ENGINE_COMPONENT(TestCaptain)

 public:
  Ref<Transform> spawn;
  // One entry per call, in order, so comparing the whole list also catches a block that is
  // repeated or never lifted.
  std::vector<bool> blocks;

  Transform* PlayerSpawnPoint() const override { return spawn.Get(); }
  void BlockShipVisibility(bool block) override { blocks.push_back(block); }
};

// A component standing in for the captain's sword.
class Sword : public Component {
  ENGINE_COMPONENT(Sword)
};

// Adds a walkable or blocking box to the stage. The size is the full extent, so a top lies at
// center.y + size.y / 2: for the deck, 0.75 + 0.25 = 1.
NavMeshBoxSource* Box(const char* name, Transform* parent, const Vec3& center, const Vec3& size,
                      int area = NavArea::Walkable) {
  auto* box = GameObject::Create(name, parent)->AddComponent<NavMeshBoxSource>();
  box->center = center;
  box->size = size;
  box->area = area;
  return box;
}

ParticleSystem* Effect(const char* name, Transform* parent) {
  auto* effect = GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
  // Without this an effect could be playing from the start, and isPlaying() would no longer prove
  // that the captain started it.
  effect->playOnAwake = false;
  return effect;
}

// The stage and the captain as the scene would have them; SetUp lets the managers start, the
// areas build and the captain's agent come on.
class CaptainRig : public gametest::GameFixture {
 protected:
  // The scene is built here and not in SetUp, so that a fixture which overrides SetUp still gets
  // the full stage, with no frame run yet. The stage comes before the captain because he is given
  // its spawn point.
  CaptainRig() {
    gm = GameObject::Create("Managers")->AddComponent<GameManager>();
    joystick = GameObject::Create("Joystick")->AddComponent<JoystickManager>();
    BuildStage();
    BuildCaptain();
  }

  // Three frames are the least that will do: the areas have their meshes after the second, and the
  // agent is on after the third.
  void SetUp() override { engine.Run(3, kDt); }

  NavMeshSurface* Area(const char* name, Transform* parent, const Vec3& center, const Vec3& size) {
    auto* surface = GameObject::Create(name, parent)->AddComponent<NavMeshSurface>();
    surface->center = center;
    surface->size = size;
    return surface;
  }

  void BuildStage() {
    // The deck spans x in [-3, 3] and z in [-8, 8] with its top at y = 1; the rails stand inboard
    // of its edges (inner faces at |x| = 2.4), the mast at (0, 2).
    GameObject* ship = GameObject::Create("Ship");
    Transform* s = &ship->transform();
    Box("Deck", s, {0, 0.75f, 0}, {6, 0.5f, 16});
    // Stands on the deck from y = 1 to 4 and covers |x| <= 0.3 and z from 1.7 to 2.3; grown by the
    // agent radius, its near edge is at z = 1.4.
    Box("Mast", s, {0, 2.5f, 2}, {0.6f, 3, 0.6f}, NavArea::NotWalkable);
    Box("PortRail", s, {-2.5f, 1.5f, 0}, {0.2f, 1, 16}, NavArea::NotWalkable);
    Box("StarboardRail", s, {2.5f, 1.5f, 0}, {0.2f, 1, 16}, NavArea::NotWalkable);
    spawnPoint = &GameObject::Create("PlayerSpawn", s)->transform();
    spawnPoint->SetPosition(kSpawn);

    // Water to starboard (x in [5, 12], at y = -0.5), over an island shelf from x = 9 on.
    GameObject* sea = GameObject::Create("Sea");
    Box("Water", &sea->transform(), {8.5f, -0.75f, 0}, {7, 0.5f, 16});
    GameObject* shelf = GameObject::Create("IslandShelf", &sea->transform());
    shelf->layer = kIslandLayer;
    // With a height of 0.6 the shelf's top is at y = -0.7, 0.2 under the water's surface. It has a
    // collider but no box source; the water above it is the walkable part.
    shelf->transform().SetPosition({10.5f, -1.0f, 0});
    shelf->AddComponent<BoxCollider>()->size = {3, 0.6f, 16};

    // A dock ahead of the bow, z in [12, 18].
    GameObject* harbor = GameObject::Create("Harbor");
    Box("Dock", &harbor->transform(), {0, 0.75f, 15}, {6, 0.5f, 6});

    GameObject* walkable = GameObject::Create("WalkableAreas");
    Transform* w = &walkable->transform();
    // The three volumes do not touch: the deck's ends at x = 4 and z = 9, the sea's begins at x =
    // 4.5 and the harbor's at z = 11. Each area therefore gathers only its own boxes.
    deckArea = Area("DeckArea", w, {0, 0, 0}, {8, 10, 18});
    seaArea = Area("SeaArea", w, {8.5f, 0, 0}, {8, 6, 18});
    harborArea = Area("HarborArea", w, {0, 0, 15}, {8, 6, 8});
    harborArea->gameObject().SetActive(false);
    // Added last, since the manager collects the surfaces as it is created; one made after this
    // line would be missing from its list.
    areas = walkable->AddComponent<WalkableAreaManager>();
  }

  void BuildCaptain() {
    GameObject* c = GameObject::Create("Captain");
    // Kept inactive while the components are added and wired, so that they first wake at
    // SetActive(true) below with their references already in place.
    c->SetActive(false);
    Transform* t = &c->transform();
    // Away from the spawn point, so that the start has to move him there for the tests to pass.
    t->SetPosition({0, 1, -7});
    agent = c->AddComponent<NavMeshAgent>();
    mover = c->AddComponent<AgentMover>();
    // The closed forms in the tests write out this top speed of 5 and the inertia rate of 10 per
    // second; change them together.
    mover->movementSpeed = 5;
    mover->inertiaCoeff = 10;
    mover->rotationSpeed = 10;
    unit = c->AddComponent<TestUnit>();
    unit->maxHealth = 100;
    unit->knockbackCoeff = 4;
    c->AddComponent<Rigidbody>()->isKinematic = true;
    captainCollider = c->AddComponent<CapsuleCollider>();
    animator = c->AddComponent<RecordingAnimator>();
    sword = c->AddComponent<Sword>();

    cradle = &GameObject::Create("Cradle", t)->transform();
    Material* coat = Material::Create(Shader::Find("Shader Graphs/Toon-v4"), "Coat");
    auto* model = GameObject::Create("Model", cradle);
    model->AddComponent<MeshRenderer>()->SetSharedMaterial(coat);
    modelFlash = model->AddComponent<BramoMaterialOverrider>();
    auto* spare = GameObject::Create("SpareHat", cradle);
    // The second flasher sits on a switched-off part, so the hit test can tell whether inactive
    // parts are left alone.
    spare->SetActive(false);
    spare->AddComponent<MeshRenderer>()->SetSharedMaterial(coat);
    spareFlash = spare->AddComponent<BramoMaterialOverrider>();

    splash = Effect("Splash", t);
    wake = Effect("Wake", t);
    waves = Effect("Waves", t);
    drips = {Effect("DripHat", t), Effect("DripCoat", t)};

    captain = c->AddComponent<TestCaptain>();
    captain->spawn = spawnPoint;
    captain->meshCradle = cradle;
    captain->splashEffect = splash;
    captain->swimParticle = wake;
    captain->swimwveparticle = waves;
    captain->dropParticles = {drips[0], drips[1]};
    captain->islandMask = 1 << kIslandLayer;
    captain->swimLimit = 1;
    // The tests count frames by these durations: 1 s is 64 frames to the sea, 0.5 s is 32 frames
    // back to the ship.
    captain->seaJumpDuration = 1;
    captain->shipJumpDuration = 0.5f;
    c->SetActive(true);
    unit->meleeAttack = sword;
  }

  Vec3 Position() const { return captain->transform().position(); }
  // Full deflection (or none) as the joystick would publish it this frame.
  void Hold(const Vec3& direction) { joystick->cameraRelativeDelta = direction; }
  void Play() { gm->StartGame(); }
  // Puts the captain somewhere on the deck at rest.
  void PlaceAt(const Vec3& at) {
    // A failed ASSERT leaves only this helper, and the calling test runs on. The step below runs
    // with whatever the stick says, which is why the rail and mast tests let go of it first.
    ASSERT_TRUE(agent->Warp(at));
    engine.Step(kDt);
  }

  // Set once while the constructor builds the scene; the fixture never deletes them.
  GameManager* gm = nullptr;
  JoystickManager* joystick = nullptr;
  WalkableAreaManager* areas = nullptr;
  NavMeshSurface* deckArea = nullptr;
  NavMeshSurface* seaArea = nullptr;
  NavMeshSurface* harborArea = nullptr;
  Transform* spawnPoint = nullptr;
  NavMeshAgent* agent = nullptr;
  AgentMover* mover = nullptr;
  TestUnit* unit = nullptr;
  TestCaptain* captain = nullptr;
  RecordingAnimator* animator = nullptr;
  Sword* sword = nullptr;
  Collider* captainCollider = nullptr;
  Transform* cradle = nullptr;
  BramoMaterialOverrider* modelFlash = nullptr;
  BramoMaterialOverrider* spareFlash = nullptr;
  ParticleSystem* splash = nullptr;
  ParticleSystem* wake = nullptr;
  ParticleSystem* waves = nullptr;
  std::vector<ParticleSystem*> drips;
};

class AgentMoverTest : public CaptainRig {};
class WalkableAreaTest : public CaptainRig {
 protected:
  // Runs no frames, so the tests can look at the areas before their first build and step to it
  // themselves.
  void SetUp() override {}
};
class PlayerUnitTest : public CaptainRig {};
class PlayerControllerTest : public CaptainRig {};
class PlayerControllerStartTest : public CaptainRig {
 protected:
  // Left at frame zero: the test follows the captain's start frame by frame.
  void SetUp() override {}
};

}  // namespace

// ---------------------------------------------------------------- movement

TEST_F(AgentMoverTest, FullDeflectionFromRestFollowsTheInertiaClosedForm) {
  // Each frame closes the gap to the top speed by the factor exp(-10/64) = 0.855. The first frame
  // gives 5 * 0.145 = 0.72, the 32nd 5 * (1 - exp(-5)) = 4.97.
  Play();
  Hold({1, 0, 0});
  const Vec3 start = Position();
  ASSERT_TRUE(Near(start, kSpawn, 0.06f));
  float travelled = 0;  // the agent steps by the velocity set the frame before
  for (int k = 1; k <= 32; ++k) {
    engine.Step(kDt);
    const float expected = 5.0f * (1.0f - std::exp(-10.0f * kDtf * static_cast<float>(k)));
    EXPECT_NEAR(mover->currentVelocity.x, expected, 1e-4f) << "frame " << k;
    EXPECT_NEAR(glm::length(agent->velocity()), expected, 1e-4f) << "frame " << k;
    EXPECT_NEAR(Position().x - start.x, travelled, 1e-3f) << "frame " << k;
    EXPECT_NEAR(Position().z, start.z, 1e-4f);
    // Added after the checks, so frame k is compared with the sum of k - 1 velocities: nothing in
    // frame 1, 0.72 / 64 = 0.011 in frame 2.
    travelled += expected * kDtf;
  }
  EXPECT_TRUE(mover->IsMoving());
}

TEST_F(AgentMoverTest, ReleaseKeepsTheFacingAndDecaysTheSpeedAtTheInertiaRate) {
  captain->transform().SetRotation(LookRotation({-1, 0, 0}));
  // The mover keeps rotations of its own; they are set along with the transform so that the turn
  // starts from this facing, a quarter turn from the direction held next.
  mover->currentRot = mover->targetRot = captain->transform().rotation();
  Play();
  Hold({0, 0, 1});
  engine.Run(64, kDt);
  EXPECT_TRUE(Near(captain->transform().forward(), {0, 0, 1}, 1e-3f));

  Hold({0, 0, 0});
  // Read rather than assumed to be 5: after 1 s a small remainder, 5 * exp(-10), is still missing,
  // and the decay is measured from the real value.
  const float released = mover->currentVelocity.z;
  ASSERT_GT(released, 4.9f);
  for (int k = 1; k <= 32; ++k) {
    engine.Step(kDt);
    EXPECT_NEAR(mover->currentVelocity.z, released * std::exp(-10.0f * kDtf * static_cast<float>(k)), 1e-4f)
        << "frame " << k;
  }
  // With the 32 frames above that makes 1.5 s of decay, leaving about 5 * exp(-15) = 1.5e-6, which
  // IsMoving() must take for standing.
  engine.Run(64, kDt);
  EXPECT_TRUE(Near(captain->transform().forward(), {0, 0, 1}, 1e-3f)) << "released, he keeps facing ahead";
  EXPECT_FALSE(mover->IsMoving());

  // Let go mid-turn: he finishes turning toward the last direction held.
  Hold({1, 0, 0});
  // Two frames only start the turn. The two asserts on midTurn make sure he was caught between the
  // old facing and the new one; otherwise the last check would prove nothing.
  engine.Run(2, kDt);
  Hold({0, 0, 0});
  const Vec3 midTurn = captain->transform().forward();
  ASSERT_GT(midTurn.z, 0.5f);
  ASSERT_GT(midTurn.x, 0.1f);
  engine.Run(64, kDt);
  EXPECT_TRUE(Near(captain->transform().forward(), {1, 0, 0}, 1e-3f));
}

TEST_F(AgentMoverTest, CaptainStandsStillOnceNobodyDrivesHim) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture and are handed what
    // they act on.
    void (*stop)(CaptainRig&, GameManager&, AgentMover&);
  };
  const Case cases[] = {
      {"the session ends", [](CaptainRig&, GameManager& gm, AgentMover&) { gm.EndGame(false); }},
      {"the mover is switched off", [](CaptainRig&, GameManager&, AgentMover& m) { m.SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceAt(kSpawn);
    // Needed in each round, as the first case ends the session; the mover is switched on again at
    // the end of the round for the same reason.
    Play();
    Hold({0, 0, 1});
    engine.Run(20, kDt);
    ASSERT_TRUE(mover->IsMoving());
    c.stop(*this, *gm, *mover);
    Hold({0, 0, 1});  // whatever the stick still says
    const Vec3 at = Position();
    const Quat facing = captain->transform().rotation();
    engine.Run(64, kDt);
    // Rules out coasting: at nearly 5 units a second, a decay at the rate of 10 would carry him
    // almost half a unit further.
    EXPECT_TRUE(Near(Position(), at, 1e-4f));
    EXPECT_LT(glm::length(agent->velocity()), 1e-4f);
    EXPECT_FALSE(mover->IsMoving());
    // An exact zero: the speed is cleared, not left to decay, which would still show about 2e-4
    // after these 64 frames.
    EXPECT_EQ(mover->currentVelocity, Vec3(0));
    EXPECT_LT(Angle(captain->transform().rotation(), facing), 1e-3f);
    mover->SetEnabled(true);
  }
}

TEST_F(AgentMoverTest, RailsStopTheCaptainShortOfTheDecksEdge) {
  struct Case {
    const char* what;
    Vec3 direction;
    Vec3 stop;
  };
  // Gives 2.1, while the deck's own edge would give 2.7. The gap of 0.6 is far wider than the
  // tolerance of 0.12, so the test can tell which of them stopped him.
  const float rail = 2.4f - kRadius;  // the deck's own edge would let him on to 3 - 0.3
  const Case cases[] = {
      {"starboard rail", {1, 0, 0}, {rail, 1, -5}},
      {"port rail", {-1, 0, 0}, {-rail, 1, -5}},
  };
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hold({0, 0, 0});
    PlaceAt({0, 1, -5});
    Hold(c.direction);
    // Far longer than the 2.1 units to the rail take at speed 5, so he is already pressed against
    // it when the position is read.
    engine.RunFor(2.5, kDt);
    const Vec3 pressed = Position();
    engine.RunFor(0.5, kDt);
    EXPECT_TRUE(Near(Position(), c.stop, kVoxel));
    EXPECT_TRUE(Near(Position(), pressed, 1e-4f)) << "pressed against it, he does not move";
  }
}

TEST_F(AgentMoverTest, MastBlocksTheWayAheadAndTurnsAGlancingWalkAside) {
  // The mast's footprint grown by most of the agent radius: where he may never stand.
  auto inMast = [](const Vec3& p) {
    // Comes to 0.48. The mesh edge is nominally at 0.6 from the mast's center, and one voxel is
    // given away so that rounding in the build cannot fail the test.
    const float limit = 0.3f + kRadius - kVoxel;
    return std::fabs(p.x) < limit && std::fabs(p.z - 2) < limit;
  };
  struct Case {
    const char* what;
    float x;
    Vec3 direction;
    bool passes;
  };
  // The slanted walk really meets the mast: from (-1, -3) it reaches the near edge z = 1.4 at
  // about x = 0.32, within the grown half-width of 0.6, so he can pass only by sliding.
  const Case cases[] = {
      {"head on", 0, {0, 0, 1}, false},
      {"at a slant", -1, glm::normalize(Vec3(0.3f, 0, 1)), true},
  };
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hold({0, 0, 0});
    PlaceAt({c.x, 1, -3});
    Hold(c.direction);
    // Checked in every frame and not just at the end, since a walk straight through the mast would
    // also finish beyond it.
    for (int frame = 0; frame < 3 * 64; ++frame) {
      engine.Step(kDt);
      ASSERT_FALSE(inMast(Position())) << "frame " << frame << " at " << Position().x << ", " << Position().z;
    }
    if (c.passes) {
      EXPECT_GT(Position().z, 2 + 0.3f + kRadius) << "slid along the mast and past it";
    } else {
      EXPECT_TRUE(Near(Position(), {c.x, 1, 2 - 0.3f - kRadius}, kVoxel));
    }
  }
}

// ---------------------------------------------------------------- walkable areas

TEST_F(WalkableAreaTest, AreasAreCollectedWhenCreatedAndBuiltAFrameAfterTheStart) {
  // Holds before any frame has run. It is an ASSERT because the next line reads index 2, the last
  // of the areas in the order they were created.
  ASSERT_EQ(areas->surfaces.size(), 3u) << "the switched-off harbor area is one of them";
  EXPECT_EQ(areas->surfaces[2].Get(), harborArea);
  engine.Step(kDt);
  // The first frame only starts the manager; the meshes are there after the second. Code that
  // needs the mesh must not run before that.
  EXPECT_FALSE(deckArea->hasNavMesh());
  engine.Step(kDt);
  EXPECT_TRUE(deckArea->hasNavMesh());
  EXPECT_TRUE(seaArea->hasNavMesh());
  EXPECT_FALSE(harborArea->hasNavMesh());
}

TEST_F(WalkableAreaTest, ProjectToNavmeshWithinAndBeyondFiveUnits) {
  engine.Run(2, kDt);
  struct Case {
    const char* what;
    Vec3 point;
    Vec3 expected;
  };
  // A point with no mesh within 5 units comes back unchanged. The deck's mesh ends at z = 7.7, so
  // 12.4 is 4.7 away and is pulled back to it, while 13 is 5.3 away and stays.
  const Case cases[] = {
      {"4.5 above the deck", {1, 5.5f, -4}, {1, 1, -4}},
      {"5.5 above the deck", {1, 6.5f, -4}, {1, 6.5f, -4}},
      {"4.7 ahead of the bow", {-1, 1, 12.4f}, {-1, 1, 8 - kRadius}},
      {"5.3 ahead of the bow, at the switched-off dock", {-1, 1, 13}, {-1, 1, 13}},
      {"just above the water", {7, 0, 3}, {7, -0.5f, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Near(WalkableAreaManager::ProjectToNavmesh(c.point), c.expected, kVoxel));
  }
}

TEST_F(WalkableAreaTest, HarborAreaSwitchedOnIsWalkableAfterTheRebuild) {
  engine.Run(2, kDt);
  // Two units above the dock and more than 7 from the deck's mesh: while it comes back unchanged,
  // the dock has no mesh.
  const Vec3 onDock{1, 3, 15};
  EXPECT_EQ(WalkableAreaManager::ProjectToNavmesh(onDock), onDock);
  harborArea->gameObject().SetActive(true);
  EXPECT_EQ(WalkableAreaManager::ProjectToNavmesh(onDock), onDock) << "not walkable before the rebuild";
  // Takes effect within the call; no frame is run before the next check.
  areas->Rebuild();
  EXPECT_TRUE(Near(WalkableAreaManager::ProjectToNavmesh(onDock), {1, 1, 15}, 0.06f));
  EXPECT_TRUE(deckArea->hasNavMesh());
  NavMeshPath path;
  // Either answer will do, no path at all or an incomplete one. The meshes end at z = 7.7 and
  // 12.3, which leaves a gap of 4.6.
  EXPECT_FALSE(NavMesh::CalculatePath({0, 1, 7}, {0, 1, 15}, path) &&
               path.status == NavMeshPathStatus::Complete)
      << "the dock is its own area, apart from the deck";
}

// ---------------------------------------------------------------- hits, death, respawn

TEST_F(PlayerUnitTest, HitsFlashAndKnockTheCaptainAwayOnlyWhileHeLives) {
  struct Case {
    const char* what;
    float damage;
    Vec3 from;  // relative to the captain
    Vec3 push;  // direction of the knock-back, zero for none
    bool dead;
  };
  // The push is level and of unit length whatever the offset: the 0.5 of height in the first case
  // and the distance of 2 in the second make no difference. With no offset there is no direction,
  // so no push.
  const Case cases[] = {
      {"a hit from behind", 30, {0, 0.5f, -1}, {0, 0, 1}, false},
      {"a hit from port", 30, {-2, 0, 0}, {1, 0, 0}, false},
      {"a hit from where he stands", 30, {0, 0, 0}, {0, 0, 0}, false},
      {"a lethal hit", 150, {0, 0, -1}, {0, 0, 0}, true},
  };
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Brings health back to 100 after the 30 lost in the round before; the health check below
    // counts from full.
    unit->ResetState();
    PlaceAt({0, 1, -4});
    // Forgets the last round's flash, so that a running one must come from this hit.
    modelFlash->pulseRoutine = {};
    const Vec3 start = Position();
    EXPECT_EQ(unit->TakeDamage(c.damage, start + c.from), c.dead);
    // Health is not held at zero: the lethal hit leaves 100 - 150 = -50.
    EXPECT_FLOAT_EQ(unit->GetCurrentHealth(), 100 - c.damage);
    EXPECT_TRUE(modelFlash->pulseRoutine) << "the model flashes";
    EXPECT_FALSE(spareFlash->pulseRoutine) << "a switched-off part does not";
    EXPECT_TRUE(Finite(mover->currentVelocity));
    EXPECT_TRUE(Near(mover->currentVelocity, c.push * unit->knockbackCoeff, 1e-6f));

    // The push decays at the inertia rate; the agent steps a frame behind it.
    float pushed = 0;
    // Sixteen frames give fifteen steps, since the first frame has no velocity from before to step
    // by. The sum is about 0.33 units.
    for (int k = 1; k < 16; ++k) pushed += unit->knockbackCoeff * std::exp(-10.0f * kDtf * k) * kDtf;
    engine.Run(16, kDt);
    EXPECT_TRUE(Finite(Position()));
    EXPECT_TRUE(Near(Position(), start + c.push * pushed, 1e-3f));
    engine.RunFor(3, kDt);  // the push dies away; the felled captain is back on his feet
  }
}

TEST_F(PlayerUnitTest, DeadCaptainTakesNoFurtherHits) {
  int damaged = 0, died = 0;
  unit->UnitDamagedEvent.Add([&](BaseUnit&, float, Vec3) { ++damaged; });
  unit->UnitDiedEvent.Add([&](BaseUnit& u) {
    ++died;
    EXPECT_FALSE(u.isDead) << "marked dead after the event";
  });
  // No session is started here: damage and death do not depend on one.
  EXPECT_FALSE(unit->TakeDamage(60, Position()));
  EXPECT_TRUE(unit->IsValidTarget());
  EXPECT_TRUE(unit->TakeDamage(40, Position())) << "exactly zero is dead";
  EXPECT_TRUE(unit->isDead);
  EXPECT_FALSE(unit->IsValidTarget());
  // The result says whether he is dead, not whether the hit counted: it is true here although
  // neither the health nor the events change.
  EXPECT_TRUE(unit->TakeDamage(10, Position()));
  EXPECT_EQ(damaged, 2);
  EXPECT_EQ(died, 1);
  EXPECT_FLOAT_EQ(unit->GetCurrentHealth(), 0);
}

TEST_F(PlayerUnitTest, DeathBlacksOutTheScreenAndRespawnsAtTheSpawnPoint) {
  Play();
  // More than 9 units from the spawn point, so lying where he fell and respawning cannot be
  // confused.
  PlaceAt({1.5f, 1, 4});
  // Set by hand to give the respawn something to clear.
  captain->onPlunder = true;
  Hold({1, 0, 0});  // the player keeps pushing throughout
  const Vec3 fallen = Position();
  const double t0 = Time::timeAsDouble();
  ASSERT_TRUE(unit->TakeDamage(500, {1.5f, 1, 3}));
  EXPECT_TRUE(animator->Saw("Death"));
  EXPECT_FALSE(mover->enabled());
  EXPECT_FALSE(sword->enabled());
  // Keeps the agent from moving him while he lies there, although the stick is still held.
  EXPECT_FALSE(agent->updatePosition);

  double respawnedAt = -1;
  while (Time::timeAsDouble() < t0 + 3.5) {
    engine.Step(kDt);
    // True in one frame only, the first in which he is alive again; everything checked inside must
    // therefore be restored together, not over later frames.
    if (respawnedAt < 0 && !unit->isDead) {
      respawnedAt = Time::timeAsDouble() - t0;
      EXPECT_TRUE(Near(Position(), kSpawn, 0.06f));
      EXPECT_FLOAT_EQ(unit->GetCurrentHealth(), unit->maxHealth);
      EXPECT_TRUE(mover->enabled());
      EXPECT_TRUE(sword->enabled());
      EXPECT_TRUE(agent->updatePosition);
      EXPECT_FALSE(captain->onPlunder);
      EXPECT_TRUE(animator->Saw("ReturnToMovement"));
      ASSERT_FALSE(captain->blocks.empty());
      EXPECT_FALSE(captain->blocks.back()) << "the ship's visibility is free again";
    }
    if (respawnedAt < 0) {
      EXPECT_TRUE(Near(Position(), fallen, 1e-4f)) << "he lies where he fell";
    }
  }

  // 2.55 s falls between frames 163 and 164, so the respawn shows at 2.5625 s; hence the range of
  // one frame.
  EXPECT_GE(respawnedAt, 2.55);
  EXPECT_LE(respawnedAt, 2.55 + kDt);
  ASSERT_EQ(unit->fades.size(), 2u);
  EXPECT_TRUE(unit->fades[0].out);
  EXPECT_FLOAT_EQ(unit->fades[0].duration, 0.5f);
  // 2.0 s is exactly frame 128 and can be compared tightly. The fade in at 2.8 s falls between two
  // frames, so it gets a range below.
  EXPECT_NEAR(unit->fades[0].at - t0, 2.0, 1e-9) << "black from 2.5 s";
  EXPECT_FALSE(unit->fades[1].out);
  EXPECT_FLOAT_EQ(unit->fades[1].duration, 0.5f);
  EXPECT_GE(unit->fades[1].at - t0, 2.8) << "black until 2.8 s, in again by 3.3 s";
  EXPECT_LE(unit->fades[1].at - t0, 2.8 + kDt);
  EXPECT_GT(Position().x, kSpawn.x + 1) << "on his feet he walks again";
}

TEST_F(PlayerUnitTest, HealthBarHidesThreeSecondsAfterTheLastHit) {
  Play();
  engine.Step(kDt);
  EXPECT_FALSE(unit->barShown);
  const double t0 = Time::timeAsDouble();
  double lastShown = -1;
  for (int frame = 0; frame < 6 * 64; ++frame) {
    // Hits at 0, 1 and 2 s. Each one must restart the 3 s: counted from the first hit alone, the
    // bar would be gone at 3 s instead of 5 s.
    if (frame == 0 || frame == 64 || frame == 128) unit->TakeDamage(10, Position() + Vec3(0, 0, -1));
    engine.Step(kDt);
    if (unit->barShown) lastShown = Time::timeAsDouble() - t0;
  }
  // The bar is already hidden in the frame at 5 s, so the last one that shows it is a frame
  // earlier.
  EXPECT_NEAR(lastShown, 2 + 3 - kDt, 1e-6) << "shown until 3 s after the third hit";
  EXPECT_FALSE(unit->barShown);
}

TEST_F(PlayerUnitTest, FelledMidJumpHeStaysWhereHeFellAndRespawnsOnTheShip) {
  Play();
  PlaceAt({2, 1, -5});
  captain->JumpToSea({8, -0.5f, -5});
  // Ten of the jump's 64 frames, so he is hit in the air, less than one unit of the six across.
  engine.Run(10, kDt);
  ASSERT_TRUE(unit->TakeDamage(500, Position()));
  const Vec3 fallen = Position();
  // Compared exactly: death sets him upright at once, unlike a landing, after which the test
  // allows 0.3 s for it.
  EXPECT_EQ(cradle->localRotation(), Quat(1, 0, 0, 0));
  // Past the time the jump would have landed but short of the respawn at 2.55 s, so a jump still
  // running would show here as movement or as onPlunder.
  engine.RunFor(2, kDt);
  EXPECT_TRUE(Near(Position(), fallen, 1e-4f));
  EXPECT_FALSE(captain->onPlunder);
  engine.RunFor(1, kDt);
  EXPECT_TRUE(Near(Position(), kSpawn, 0.06f));
  EXPECT_FALSE(captain->onPlunder);
  EXPECT_FALSE(animator->Saw("WaterJumpFinish"));
}

// ---------------------------------------------------------------- controller

TEST_F(PlayerControllerStartTest, CaptainStartsAtTheSpawnPointAndHisAgentComesOnTwoFramesLater) {
  EXPECT_FALSE(agent->enabled()) << "switched off when created";
  engine.Step(kDt);
  // Tight, because the agent is still off and he stands on the spawn point itself. Once it is on,
  // the mesh decides his height and the check below allows 0.06.
  EXPECT_TRUE(Near(Position(), kSpawn, 1e-5f));
  EXPECT_FALSE(agent->enabled());
  engine.Step(kDt);
  EXPECT_FALSE(agent->enabled());
  // The deck's mesh was built in the second frame, so the agent finds it when it comes on in the
  // third.
  engine.Step(kDt);
  EXPECT_TRUE(agent->enabled());
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(Near(Position(), kSpawn, 0.06f));
  const Vec4 shared = Shader::GetGlobalVector(PlayerController::posID);
  EXPECT_TRUE(Near(Vec3(shared), Position(), 0.06f)) << "the shaders see where he stands";
}

TEST_F(PlayerControllerTest, SeaJumpFollowsTheCurvesAndSplashesDown) {
  Play();
  PlaceAt({2, 1, -5});
  // Read back instead of reusing the requested point, as the mesh may have shifted him slightly
  // and the curve starts from where he is.
  const Vec3 start = Position();
  const Vec3 landing{8, -0.5f, -5};
  captain->JumpToSea(landing);
  ASSERT_EQ(captain->blocks, std::vector<bool>{true});
  EXPECT_FALSE(agent->updatePosition);
  EXPECT_TRUE(animator->Saw("WaterJumpStart"));

  // Both x and y change linearly, so the dive has one direction throughout, about (0.97, -0.24,
  // 0). Its z is 0 because start and landing share theirs.
  const Vec3 fall = glm::normalize(Vec3(landing.x - start.x, landing.y - start.y, 0));
  // Stops one frame short of landing. Halfway, at k = 32, he is near (5, 0.25, -5).
  for (int k = 1; k < 64; ++k) {
    engine.Step(kDt);
    const float t = kDtf * static_cast<float>(k);
    const Vec3 expected{start.x + (landing.x - start.x) * t, landing.y + (start.y - landing.y) * (1 - t),
                        landing.z};
    ASSERT_TRUE(Near(Position(), expected, 1e-4f)) << "frame " << k;
    EXPECT_TRUE(Near(cradle->up(), fall, 1e-3f)) << "diving along the fall, frame " << k;
    EXPECT_EQ(splash->isPlaying(), expected.y < PlayerController::kSplashHeight) << "frame " << k;
  }
  EXPECT_FALSE(captain->onPlunder);
  // The 64th frame completes the jump: the flag, the agent's hold on his position and the
  // finishing animation all change here and not earlier.
  engine.Step(kDt);
  EXPECT_TRUE(captain->onPlunder);
  EXPECT_TRUE(agent->updatePosition);
  EXPECT_TRUE(animator->Saw("WaterJumpFinish"));
  EXPECT_TRUE(Near(Position(), landing, 0.06f));
  EXPECT_EQ(agent->surface(), seaArea);
  engine.RunFor(0.3, kDt);
  EXPECT_LT(Angle(cradle->localRotation(), Quat(1, 0, 0, 0)), 1e-3f) << "upright again";

  const Vec3 deck{1.5f, 1, -5};
  captain->JumpToShip(deck);
  EXPECT_TRUE(animator->Saw("JumpToShip"));
  const Vec3 from = Position();
  for (int k = 1; k < 32; ++k) {
    engine.Step(kDt);
    // The fraction of the half-second jump, k / 32. This way is a straight line in x and y as
    // well.
    const float t = kDtf * static_cast<float>(k) / 0.5f;
    ASSERT_TRUE(
        Near(Position(), {from.x + (deck.x - from.x) * t, from.y + (deck.y - from.y) * t, deck.z}, 1e-4f))
        << "frame " << k;
  }
  engine.Step(kDt);
  EXPECT_FALSE(captain->onPlunder);
  EXPECT_EQ(captain->blocks, (std::vector<bool>{true, false}));
  EXPECT_EQ(animator->calls.back(), "ReturnToMovement");
  EXPECT_TRUE(Near(Position(), deck, 0.06f));
  EXPECT_EQ(agent->surface(), deckArea);
}

TEST_F(PlayerControllerTest, SwimmingThenWadingAshoreDripsForThreeAndAHalfSeconds) {
  Play();
  PlaceAt({2, 1, -5});
  // Lands 3 units short of the shelf, which begins at x = 9, so he starts out in deep water.
  captain->JumpToSea({6, -0.5f, -5});
  engine.RunFor(1.1, kDt);
  ASSERT_TRUE(captain->onPlunder);
  EXPECT_FALSE(captain->onIsland);

  // The captain takes his motion from the animation and not from his velocity, so the test can
  // switch between treading and swimming while he stays in place.
  animator->motion = 0;
  engine.Step(kDt);
  EXPECT_TRUE(waves->isPlaying()) << "treading water";
  EXPECT_FALSE(wake->isPlaying());
  animator->motion = 0.6f;
  engine.Step(kDt);
  EXPECT_TRUE(wake->isPlaying()) << "swimming";
  // Stricter than not playing: the waves must have stopped completely.
  EXPECT_TRUE(waves->isStopped()) << "the waves go at once";
  for (ParticleSystem* d : drips) {
    EXPECT_FALSE(d->isPlaying());
  }

  // Swim toward the island until there is ground under him.
  Hold({1, 0, 0});
  // Bounded to 5 s so that a miss fails at the assert below instead of hanging; the swim itself
  // takes under a second.
  for (int i = 0; i < 5 * 64 && !captain->onIsland; ++i) engine.Step(kDt);
  ASSERT_TRUE(captain->onIsland);
  EXPECT_GT(Position().x, 9 - 0.1f);
  EXPECT_EQ(animator->calls.back(), "ReturnToMovement");
  Hold({0, 0, 0});

  int dripping = 0, stoppedAfter = 0;
  for (int frame = 0; frame < 4 * 64; ++frame) {
    engine.Step(kDt);
    // The motion is still 0.6, which played the wake in deep water; ground under him keeps both
    // water effects off.
    EXPECT_FALSE(wake->isPlaying());
    EXPECT_FALSE(waves->isPlaying());
    if (drips[0]->isPlaying() && drips[1]->isPlaying()) {
      EXPECT_EQ(stoppedAfter, 0) << "the drips do not start again";
      ++dripping;
    } else {
      // Once this has counted a dry frame, the check above fails if the drips come back.
      ++stoppedAfter;
    }
  }
  // 3.5 * 64 = 224 exactly, counted from the frame after landfall; the remaining 32 of the 256
  // frames must be dry.
  EXPECT_EQ(dripping, 224) << "3.5 s of frames";
  EXPECT_TRUE(captain->onIsland);

  // Back into deep water: swimming again, and the next landfall drips anew.
  Hold({-1, 0, 0});
  for (int i = 0; i < 5 * 64 && captain->onIsland; ++i) engine.Step(kDt);
  EXPECT_FALSE(captain->onIsland);
  EXPECT_EQ(animator->calls.back(), "WaterMovement");
  // The drip time has to be back at zero once he swims, or the 3.5 s already used up would count
  // against the next landfall.
  EXPECT_FLOAT_EQ(captain->dropTimer, 0);
}

TEST_F(PlayerControllerTest, IsPlayerKnowsTheCaptainsBodyOnly) {
  GameObject* part = GameObject::Create("Boot", &captain->transform());
  // Has no body of its own and hangs under the captain, so it is recognized through his.
  Collider* boot = part->AddComponent<SphereCollider>();
  GameObject* crate = GameObject::Create("Crate");
  crate->AddComponent<Rigidbody>();
  Collider* crateBox = crate->AddComponent<BoxCollider>();
  // Has no body at all; the lookup must answer no here rather than rely on finding one.
  Collider* rock = GameObject::Create("Rock")->AddComponent<BoxCollider>();
  struct Case {
    const char* what;
    Collider* collider;
    bool expected;
  };
  const Case cases[] = {
      {"his own collider", captainCollider, true},
      {"a collider of his body's child", boot, true},
      {"another body's collider", crateBox, false},
      {"a static collider", rock, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayerController::IsPlayer(*c.collider), c.expected) << c.what;
  }
}
