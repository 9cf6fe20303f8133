// Physics: trigger calls exact to the fixed step on moving hierarchies, both sides and the
// attached body's object told, disabling without exits, statics never meeting statics,
// attached bodies up the parents, ray and overlap queries into caller buffers, a falling
// sphere's landing, forces by mode, explosions, velocity limits, joints, layers and content.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// A power of two, so the step is exact in binary and adding it up does not drift. The fixture
// passes it both as the fixed step and as the frame length, so one frame is one fixed step, frame
// numbers can be compared with step counts, and 64 steps make a second.
constexpr float kDt = 1.0f / 64.0f;

// Records every contact call its object receives, with the fixed step it came in.
class ContactLog : public Component {
  ENGINE_COMPONENT(ContactLog)

 public:
  // The other side is kept as a copied name, so it can be compared without going back to the
  // collider.
  struct Call {
    std::string what;
    std::string other;
    // The frame count at the time of the call. It equals the step number only while a frame holds
    // exactly one fixed step.
    uint64_t step;
    // Filled in for collision calls; trigger calls store an empty one here.
    Collision collision;
  };
  // In order of arrival: tests read calls[0] as the first contact and back() as the latest.
  std::vector<Call> calls;

  void OnTriggerEnter(Collider& other) override { Add("trigger-enter", other, {}); }
  void OnTriggerExit(Collider& other) override { Add("trigger-exit", other, {}); }
  // Collision calls name the other side through c.collider, which is dereferenced and so must not
  // be null.
  void OnCollisionEnter(const Collision& c) override { Add("collision-enter", *c.collider, c); }
  void OnCollisionExit(const Collision& c) override { Add("collision-exit", *c.collider, c); }

  int Count(const std::string& what) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
  }
  // The step of the only call of that kind (0 when there is not exactly one).
  uint64_t OnlyStep(const std::string& what) const {
    // Zero for a duplicate as well as for a missing call, so comparing with a nonzero step fails
    // in both cases. Steps count from 1, so 0 cannot be a real answer.
    if (Count(what) != 1) return 0;
    for (const Call& c : calls)
      if (c.what == what) return c.step;
    return 0;
  }

 private:
  // Shared by the four callbacks, so trigger and collision calls end up in one list with one way
  // of counting steps.
  void Add(const std::string& what, Collider& other, const Collision& c) {
    calls.push_back({what, other.gameObject().name, Time::frameCount(), c});
  }
};

// Moves its object to start + step·delta in every fixed step (one fixed step per frame here).
class Mover : public Component {
  ENGINE_COMPONENT(Mover)

 public:
  // The position at step 0. Mover itself does not apply it, since its first step already adds
  // delta, so tests that need the object there from the beginning also set it on the transform.
  Vec3 start{0, 0, 0};
  // Distance per fixed step, not per second: 0.1 here is 0.1 · 64 = 6.4 m/s.
  Vec3 delta{0, 0, 0};
  // Tests set this back to 0 to replay the same path.
  int steps = 0;
  void FixedUpdate() override {
    // Counted before the move, so step k places the object at start + k·delta, with k starting at
    // 1.
    ++steps;
    // Worked out from the count rather than added to the last position, so rounding errors do not
    // pile up over many steps. It replaces the whole local position, so an object that was not at
    // start jumps there.
    transform().SetLocalPosition(start + delta * static_cast<float>(steps));
  }
};

// Builds a fresh engine for each test. Tests that compare step numbers or repeat a setup in a loop
// make a local Engine per case instead, so that frame counts begin again and no objects are left
// over from the case before.
class PhysicsTest : public ::testing::Test {
 protected:
  // Set before a test body creates objects or runs frames, so no step runs at another length.
  PhysicsTest() { e.time().fixedDeltaTime = kDt; }

  void Step(int frames = 1) { e.Run(frames, kDt); }
  PhysicsWorld& world() { return PhysicsWorld::Current(); }

  // Creates an object with a box collider and no body, which makes it static until the test or a
  // parent adds a Rigidbody. The position is local, so with a parent it is an offset; size is the
  // full edge length, so Vec3(1) reaches 0.5 each way.
  GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1),
                  Transform* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform().SetLocalPosition(pos);
    // The size is written after the component is added, which works because field edits are picked
    // up later, as the last test in this file checks.
    g->AddComponent<BoxCollider>()->size = size;
    return g;
  }
  // Same as Box with a sphere collider: local position, static until a body is found on it or
  // above it.
  GameObject* Sphere(const std::string& name, const Vec3& pos, float radius, Transform* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform().SetLocalPosition(pos);
    g->AddComponent<SphereCollider>()->radius = radius;
    return g;
  }

  Engine e;
};

// Compares each axis on its own, so tol bounds the error per component and not the distance. A tol
// of 0 asks for exact equality.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// ---------------------------------------------------------------- triggers

// The first and last overlapping step of a sphere of radius r whose centre x goes
// x(k) = x0 + v·k past a unit box at the origin (overlap while |x| < r + 0.5).
struct Crossing {
  // Both count from 1, and 0 means it did not happen. The exit is the first step that is clear
  // again, one after the last overlapping step.
  uint64_t enter = 0, exit = 0;
};
// Works out the expected steps with plain arithmetic, independently of the physics engine. With x0
// = −3.58, v = 0.1 and reach 1, step 25 is at −1.08 and step 26 at −0.98, so enter is 26; step 45
// is at 0.92 and step 46 at 1.02, so exit is 46.
Crossing CrossingSteps(float x0, float v, float reach, int steps) {
  Crossing c;
  // Begins at 1 because Mover has already added one delta in its first step.
  for (int k = 1; k <= steps; ++k) {
    float x = x0 + v * static_cast<float>(k);
    // Keep the cases clear of the boundary so float noise cannot decide them.
    EXPECT_GT(std::fabs(std::fabs(x) - reach), 1e-3f) << "step " << k << " touches the box exactly";
    bool overlap = std::fabs(x) < reach;
    if (overlap && c.enter == 0) c.enter = static_cast<uint64_t>(k);
    // Needs an enter first, otherwise the clear steps of the approach would count as the exit.
    if (!overlap && c.enter != 0 && c.exit == 0) c.exit = static_cast<uint64_t>(k);
  }
  return c;
}

// Runs the same relative crossing twice, once moving the trigger and once moving the static box
// through its parent. What matters is the relative position after each step, so either way the
// calls must fall on the steps that CrossingSteps predicts.
TEST_F(PhysicsTest, PhysicsTriggerEnterAndExitOnTheExactStepOfAMovingHierarchy) {
  struct Case {
    const char* name;
    bool moveShip;  // else the anchor carries the box past a ship at rest
  };
  for (const Case& tc : {Case{"ship sails through", true}, Case{"anchor carries the box", false}}) {
    SCOPED_TRACE(tc.name);
    // A new engine per case restarts the frame count, so the logged steps can be compared with k
    // counted from 1.
    Engine local;
    local.time().fixedDeltaTime = kDt;
    const float r = 0.5f, v = 0.1f;
    // The sea anchor holds the static box at a child offset.
    GameObject* sea = GameObject::Create("Sea");
    GameObject* box = Box("Rock", Vec3(0.25f, 0, 0), Vec3(1), &sea->transform());
    GameObject* ship = GameObject::Create("Ship");
    auto* rb = ship->AddComponent<Rigidbody>();
    // Kinematic, so gravity leaves the ship alone and Mover alone decides where it is. The body is
    // still needed, since two colliders without one raise no calls.
    rb->isKinematic = true;
    GameObject* hull = Sphere("Hull", Vec3(0.5f, 0, 0), r, &ship->transform());
    hull->GetComponent<SphereCollider>()->isTrigger = true;
    // Relative x of the trigger centre to the box centre at step k: x0 + v·k.
    float x0;
    if (tc.moveShip) {
      auto* m = ship->AddComponent<Mover>();
      m->start = Vec3(-3.83f, 0, 0);
      m->delta = Vec3(v, 0, 0);
      ship->transform().SetLocalPosition(m->start);
      // The hull's offset of 0.5 less the rock's offset of 0.25: the centres start 3.58 apart,
      // which gives enter at step 26 and exit at step 46.
      x0 = -3.83f + 0.5f - 0.25f;
    } else {
      auto* m = sea->AddComponent<Mover>();
      m->start = Vec3(2.97f, 0, 0);
      // The box moves by −v, so the trigger moves by +v relative to it and the same formula serves
      // both cases. Here x0 is −2.72, which gives enter at step 18 and exit at step 38.
      m->delta = Vec3(-v, 0, 0);
      sea->transform().SetLocalPosition(m->start);
      // Relative position of the trigger to the box: 0.5 − (2.97 + 0.25 − v·k).
      x0 = 0.5f - 2.97f - 0.25f;
    }
    auto* hullLog = hull->AddComponent<ContactLog>();
    auto* shipLog = ship->AddComponent<ContactLog>();
    auto* rockLog = box->AddComponent<ContactLog>();
    // Long enough for both cases to finish: the later exit comes at step 46.
    const int steps = 70;
    Crossing expected = CrossingSteps(x0, v, r + 0.5f, steps);
    // Checks the setup itself: the pair has to start apart, and a crossing that did not happen
    // would leave 0 here.
    ASSERT_GT(expected.enter, 1u);
    ASSERT_GT(expected.exit, expected.enter);
    local.Run(steps, kDt);

    EXPECT_EQ(hullLog->OnlyStep("trigger-enter"), expected.enter);
    EXPECT_EQ(hullLog->OnlyStep("trigger-exit"), expected.exit);
    // The attached body's object hears its trigger's calls too.
    EXPECT_EQ(shipLog->OnlyStep("trigger-enter"), expected.enter);
    EXPECT_EQ(shipLog->OnlyStep("trigger-exit"), expected.exit);
    // And the other side hears about the trigger.
    EXPECT_EQ(rockLog->OnlyStep("trigger-enter"), expected.enter);
    EXPECT_EQ(rockLog->OnlyStep("trigger-exit"), expected.exit);
    // Exactly the two calls checked above, so the rock heard nothing else, collision calls
    // included.
    ASSERT_EQ(rockLog->calls.size(), 2u);
    EXPECT_EQ(rockLog->calls[0].other, "Hull");
    EXPECT_EQ(hullLog->calls[0].other, "Rock");
    EXPECT_EQ(shipLog->calls[0].other, "Rock");
    // A trigger reports overlaps but makes no solid contact.
    EXPECT_EQ(hullLog->Count("collision-enter"), 0);
  }
}

TEST_F(PhysicsTest, PhysicsStaticsNeverMeetStatics) {
  // A trigger with no body anywhere carried through a static box: neither side hears anything.
  GameObject* box = Box("Rock", Vec3(0));
  GameObject* raft = GameObject::Create("Raft");
  auto* m = raft->AddComponent<Mover>();
  // Overlap lasts while |x| < 1: step 11 is at −0.95 and step 31 at 1.05, so 40 steps carry the
  // zone fully through the rock.
  m->start = Vec3(-2.05f, 0, 0);
  m->delta = Vec3(0.1f, 0, 0);
  GameObject* zone = Sphere("Zone", Vec3(0), 0.5f, &raft->transform());
  zone->GetComponent<SphereCollider>()->isTrigger = true;
  auto* zoneLog = zone->AddComponent<ContactLog>();
  auto* rockLog = box->AddComponent<ContactLog>();
  Step(40);
  EXPECT_TRUE(zoneLog->calls.empty());
  EXPECT_TRUE(rockLog->calls.empty());
  // Looks at the world's own count, which shows that no pair is held at all, not merely that
  // nobody was told about it.
  EXPECT_EQ(world().triggerPairCount(), 0);

  // A kinematic body on the raft makes the same crossing count.
  auto* rb = raft->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  // Replays the path. The raft stands at 1.95 and its next step puts it at −1.95; both places are
  // clear of the rock, so the jump back adds no calls and the counts below are those of one
  // crossing.
  m->steps = 0;
  Step(40);
  EXPECT_EQ(zoneLog->Count("trigger-enter"), 1);
  EXPECT_EQ(zoneLog->Count("trigger-exit"), 1);
  EXPECT_EQ(rockLog->Count("trigger-enter"), 1);
}

TEST_F(PhysicsTest, PhysicsTriggerOverlapIsExactAtBoxCornersAndEdges) {
  // A trigger ball just inside or just outside a box's corner, edge and face, on a box that is
  // turned and under a scaled parent: the box's sharp outline decides, to a hundredth.
  struct Case {
    const char* name;
    Vec3 direction;  // from the box centre, in box space; the ball sits on this line
    Vec3 feature;    // the nearest point of the box on that line
  };
  const Vec3 half(0.5f, 1.0f, 1.5f);  // a box of size (1, 2, 3) once its parent's half scale applies
  const Case cases[] = {
      {"corner", glm::normalize(Vec3(1, 1, 1)), half},
      {"edge", glm::normalize(Vec3(1, 1, 0)), Vec3(half.x, half.y, 0)},
      {"face", Vec3(0, 0, 1), Vec3(0, 0, half.z)},
  };
  const float r = 0.3f;
  for (const Case& c : cases) {
    // One hundredth of a unit on each side of touching, which a test against rounded corners or a
    // loose bounding box would get wrong.
    for (float gap : {-0.01f, 0.01f}) {
      SCOPED_TRACE(std::string(c.name) + (gap < 0 ? " inside" : " outside"));
      Engine local;
      local.time().fixedDeltaTime = kDt;
      GameObject* dock = GameObject::Create("Dock");
      // The scale is uniform, so turning the crate under it does not skew the box.
      dock->transform().SetLocalScale(Vec3(0.5f));
      GameObject* crate = Box("Crate", Vec3(0), Vec3(2, 4, 6), &dock->transform());
      const Quat turn = Euler(10, 30, 20);
      crate->transform().SetRotation(turn);
      // Rotation and position are set in world space, so the dock's half scale shrinks the crate's
      // size but not its place.
      crate->transform().SetPosition(Vec3(3, 1, -2));
      GameObject* ball = Sphere("Ball", Vec3(0), r);
      ball->GetComponent<SphereCollider>()->isTrigger = true;
      // The crate has no body, so the ball needs one for the pair to be considered.
      ball->AddComponent<Rigidbody>()->isKinematic = true;
      // The direction leads straight away from the feature, so the feature stays the nearest point
      // of the box and the ball's centre is r + gap from it: 0.29 overlaps a radius of 0.3, 0.31
      // does not.
      Vec3 offset = c.feature + c.direction * (r + gap);
      // Turns the offset from box space to world space before adding the crate's position.
      ball->transform().SetPosition(Vec3(3, 1, -2) + turn * offset);
      auto* log = ball->AddComponent<ContactLog>();
      // One step is enough, since an overlap that exists from the beginning raises its enter in
      // the first step.
      local.Run(1, kDt);
      EXPECT_EQ(log->Count("trigger-enter"), gap < 0 ? 1 : 0);
    }
  }
}

TEST_F(PhysicsTest, PhysicsTriggerAgainstTriggerTellsBoth) {
  GameObject* buoy = Sphere("Buoy", Vec3(0), 0.5f);
  buoy->GetComponent<SphereCollider>()->isTrigger = true;
  GameObject* boat = Sphere("Boat", Vec3(-3.05f, 0, 0), 0.5f);
  boat->GetComponent<SphereCollider>()->isTrigger = true;
  // A body on one side is enough for the pair to count; the buoy stays static.
  boat->AddComponent<Rigidbody>()->isKinematic = true;
  auto* m = boat->AddComponent<Mover>();
  m->start = Vec3(-3.05f, 0, 0);
  m->delta = Vec3(0.1f, 0, 0);
  auto* buoyLog = buoy->AddComponent<ContactLog>();
  auto* boatLog = boat->AddComponent<ContactLog>();
  Step(70);
  // Centres closer than 1: from x = −0.95 (step 21) to x = 0.95 (step 40), exit at step 41.
  EXPECT_EQ(buoyLog->OnlyStep("trigger-enter"), 21u);
  EXPECT_EQ(buoyLog->OnlyStep("trigger-exit"), 41u);
  EXPECT_EQ(boatLog->OnlyStep("trigger-enter"), 21u);
  EXPECT_EQ(boatLog->OnlyStep("trigger-exit"), 41u);
}

TEST_F(PhysicsTest, PhysicsTriggersPairOnlyWhenABodyCarriesOneSide) {
  // A trigger sphere carried 4 m through another trigger sphere: the pair counts only when a
  // body carries one side and the two sides are different bodies.
  struct Case {
    const char* name;
    bool movingOnBody;    // a kinematic body carries the moving trigger
    bool buoyOnSameBody;  // the still trigger hangs under that same body
    int calls;            // each side hears one enter and one exit, or nothing
  };
  const Case cases[] = {
      {"two static triggers", false, false, 0},
      {"one body carrying both", true, true, 0},
      {"a body against a static trigger", true, false, 2},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Engine local;
    local.time().fixedDeltaTime = kDt;
    GameObject* raft = GameObject::Create("Raft");
    if (tc.movingOnBody) raft->AddComponent<Rigidbody>()->isKinematic = true;
    auto* m = raft->AddComponent<Mover>();
    m->start = Vec3(-2.05f, 0, 0);
    m->delta = Vec3(0.1f, 0, 0);
    GameObject* scout = Sphere("Scout", Vec3(0), 0.5f, &raft->transform());
    scout->GetComponent<SphereCollider>()->isTrigger = true;
    // On the same body the buoy rides along under the raft, always overlapping the scout.
    GameObject* buoy = Sphere("Buoy", Vec3(tc.buoyOnSameBody ? 0.3f : 0.0f, 0, 0), 0.5f,
                              tc.buoyOnSameBody ? &raft->transform() : nullptr);
    buoy->GetComponent<SphereCollider>()->isTrigger = true;
    auto* scoutLog = scout->AddComponent<ContactLog>();
    auto* buoyLog = buoy->AddComponent<ContactLog>();
    local.Run(40, kDt);
    EXPECT_EQ(static_cast<int>(scoutLog->calls.size()), tc.calls);
    EXPECT_EQ(static_cast<int>(buoyLog->calls.size()), tc.calls);
    if (tc.calls == 0) continue;
    // Centres closer than 1 from x = -0.95 (step 11) to 0.95 (step 30): exit at step 31.
    EXPECT_EQ(scoutLog->OnlyStep("trigger-enter"), 11u);
    EXPECT_EQ(scoutLog->OnlyStep("trigger-exit"), 31u);
    EXPECT_EQ(buoyLog->OnlyStep("trigger-enter"), 11u);
  }
}

// A pair lost because one side was switched off is dropped silently, while coming back over the
// same overlap counts as a new one. Code that pairs enters with exits therefore has to handle a
// second enter with no exit in between.
TEST_F(PhysicsTest, PhysicsDisablingRaisesNoExitAndReenablingOverAnOverlapRaisesEnter) {
  GameObject* rock = Box("Rock", Vec3(0), Vec3(2));
  // Well inside the rock, which reaches 1 each way, so the overlap holds through all the toggles.
  GameObject* diver = Sphere("Diver", Vec3(0.2f, 0, 0), 0.5f);
  auto* zone = diver->GetComponent<SphereCollider>();
  zone->isTrigger = true;
  diver->AddComponent<Rigidbody>()->isKinematic = true;
  auto* diverLog = diver->AddComponent<ContactLog>();
  auto* rockLog = rock->AddComponent<ContactLog>();
  Step();
  ASSERT_EQ(diverLog->Count("trigger-enter"), 1);
  ASSERT_EQ(rockLog->Count("trigger-enter"), 1);

  struct Toggle {
    const char* name;
    // The functions capture the test's local pointers by reference, which works because those
    // locals outlive the vector.
    std::function<void(bool)> set;
  };
  std::vector<Toggle> toggles = {
      {"trigger component", [&](bool on) { zone->SetEnabled(on); }},
      {"other collider's object", [&](bool on) { rock->SetActive(on); }},
      {"trigger's object", [&](bool on) { diver->SetActive(on); }},
  };
  // Begins at 1 for the enter already raised above.
  int enters = 1;
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.name);
    t.set(false);
    // More than one step, so that an exit arriving late would also be seen.
    Step(3);
    EXPECT_EQ(diverLog->Count("trigger-exit"), 0);
    EXPECT_EQ(rockLog->Count("trigger-exit"), 0);
    t.set(true);
    Step();
    ++enters;
    EXPECT_EQ(diverLog->Count("trigger-enter"), enters);
    EXPECT_EQ(rockLog->Count("trigger-enter"), enters);
    // The last call came in the step just run, so re-enabling does not delay the enter.
    EXPECT_EQ(rockLog->calls.back().step, Time::frameCount());
  }
  // A real departure still raises its exit once.
  diver->transform().SetPosition(Vec3(5, 0, 0));
  Step(2);
  // The total over the whole test, so it also confirms that none of the toggles raised an exit.
  EXPECT_EQ(diverLog->Count("trigger-exit"), 1);
  EXPECT_EQ(rockLog->Count("trigger-exit"), 1);
}

// Switches an object off from inside its first trigger-enter and notes how many calls that object's
// log had heard by then.
class SwitchOffOnEnter : public Component {
  ENGINE_COMPONENT(SwitchOffOnEnter)

 public:
  GameObject* target = nullptr;
  const std::vector<ContactLog::Call>* targetCalls = nullptr;
  size_t heardBeforeOff = 0;
  bool done = false;
  void OnTriggerEnter(Collider&) override {
    if (done) return;
    done = true;
    heardBeforeOff = targetCalls->size();
    target->SetActive(false);
  }
};

TEST_F(PhysicsTest, PhysicsAColliderSwitchedOffByAHandlerHearsNothingMoreThatStep) {
  // Two balls enter a net in the same step and the net's first enter handler switches one object
  // off: that object hears nothing after the switch, neither the rest of its pairs nor the other
  // half of the event in hand, and nothing from its old place when it comes back elsewhere.
  for (bool offIsNet : {false, true}) {
    SCOPED_TRACE(offIsNet ? "the net switches itself off" : "the net switches a ball off");
    Engine local;
    local.time().fixedDeltaTime = kDt;
    GameObject* net = Box("Net", Vec3(0), Vec3(2));
    net->GetComponent<BoxCollider>()->isTrigger = true;
    GameObject* first = Sphere("First", Vec3(-3, 0, 0), 0.25f);
    GameObject* second = Sphere("Second", Vec3(3, 0, 0), 0.25f);
    for (GameObject* ball : {first, second}) ball->AddComponent<Rigidbody>()->isKinematic = true;
    auto* netLog = net->AddComponent<ContactLog>();
    auto* firstLog = first->AddComponent<ContactLog>();
    auto* secondLog = second->AddComponent<ContactLog>();
    GameObject* off = offIsNet ? net : second;
    ContactLog* offLog = offIsNet ? netLog : secondLog;
    auto* switcher = net->AddComponent<SwitchOffOnEnter>();
    switcher->target = off;
    switcher->targetCalls = &offLog->calls;
    local.Run(2, kDt);
    first->transform().SetPosition(Vec3(-0.2f, 0, 0));
    second->transform().SetPosition(Vec3(0.2f, 0, 0));
    local.Run(1, kDt);
    ASSERT_TRUE(switcher->done);
    EXPECT_EQ(offLog->calls.size(), switcher->heardBeforeOff);
    EXPECT_GE(netLog->Count("trigger-enter"), 1);
    EXPECT_EQ(firstLog->Count("trigger-exit") + secondLog->Count("trigger-exit"), 0);

    const size_t heardWhileOff = offLog->calls.size();
    if (!offIsNet) second->transform().SetPosition(Vec3(6, 0, 0));
    else net->transform().SetPosition(Vec3(0, 10, 0));
    off->SetActive(true);
    local.Run(3, kDt);
    EXPECT_EQ(offLog->calls.size(), heardWhileOff);
  }
}

// Covers which body a collider belongs to: the nearest enabled one on its own object or up its
// parents. Adding and disabling bodies shows at once, without a step, while for reparenting the
// test runs a step before it looks.
TEST_F(PhysicsTest, PhysicsAttachedRigidbodyIsTheNearestUpTheParents) {
  GameObject* ship = GameObject::Create("Ship");
  auto* shipBody = ship->AddComponent<Rigidbody>();
  shipBody->isKinematic = true;
  GameObject* deck = GameObject::Create("Deck", &ship->transform());
  GameObject* mast = Box("Mast", Vec3(0, 2, 0), Vec3(0.2f, 4, 0.2f), &deck->transform());
  GameObject* boat = GameObject::Create("Boat", &deck->transform());
  auto* boatBody = boat->AddComponent<Rigidbody>();
  boatBody->isKinematic = true;
  GameObject* oar = Box("Oar", Vec3(1, 0, 0), Vec3(1), &boat->transform());
  auto* hullCollider = ship->AddComponent<BoxCollider>();
  GameObject* loose = Box("Barrel", Vec3(10, 0, 0));
  Step();
  EXPECT_EQ(hullCollider->attachedRigidbody(), shipBody);
  EXPECT_EQ(mast->GetComponent<Collider>()->attachedRigidbody(), shipBody);
  // The boat's own body is nearer than the ship's, so it wins although both are above the oar.
  EXPECT_EQ(oar->GetComponent<Collider>()->attachedRigidbody(), boatBody);
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), nullptr);

  // A body added later claims the colliders below it; removing it hands them back.
  auto* deckBody = deck->AddComponent<Rigidbody>();
  deckBody->isKinematic = true;
  // Checked without a step in between. The oar is unaffected because the boat's body is still
  // nearer to it than the deck's.
  EXPECT_EQ(mast->GetComponent<Collider>()->attachedRigidbody(), deckBody);
  EXPECT_EQ(oar->GetComponent<Collider>()->attachedRigidbody(), boatBody);
  // A disabled body is passed over in the search up the parents, so the mast goes back to the
  // ship.
  deckBody->SetEnabled(false);
  EXPECT_EQ(mast->GetComponent<Collider>()->attachedRigidbody(), shipBody);
  boatBody->SetEnabled(false);
  EXPECT_EQ(oar->GetComponent<Collider>()->attachedRigidbody(), shipBody);
  // Only the ship's body is left, since disabled bodies are not counted.
  EXPECT_EQ(world().bodyCount(), 1);

  // Reparented, a collider belongs to its new parents' body from the next step.
  loose->transform().SetParent(&deck->transform());
  Step();
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), shipBody);
  loose->transform().SetParent(nullptr);
  Step();
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

// ---------------------------------------------------------------- queries

TEST_F(PhysicsTest, PhysicsMeshColliderTakesItsRenderersShapeWhenItHasNoneOfItsOwn) {
  GameObject* hill = GameObject::Create("Hill");
  // Inactive while it is put together, so the collider first becomes active with its fields and
  // its renderer in place. It looks for the renderer's mesh at activation, so a renderer added
  // afterwards would come too late for that look.
  hill->SetActive(false);
  hill->transform().SetLocalPosition({0, -1, 0});
  auto* look = hill->AddComponent<MeshRenderer>();
  look->mesh.shape = MeshShape::Cube;
  look->mesh.size = {4, 2, 4};
  hill->AddComponent<MeshCollider>()->fromRenderer = true;
  hill->SetActive(true);
  Step();
  RaycastHit hit;
  // The ray comes down inside the 4 by 4 top, off its centre. The top is at −1 + 2 · 0.5 = 0,
  // which is 10 below the ray's start and within its limit of 20.
  ASSERT_TRUE(Physics::Raycast({0.5f, 10, 0.5f}, {0, -1, 0}, 20, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Hill");
  EXPECT_NEAR(hit.point.y, -1 + look->mesh.size.y * 0.5f, 1e-3f) << "the cube's top, centred on its object";

  // A mesh of its own wins, and with no renderer to copy the collider says so once and stays empty.
  GameObject* ramp = GameObject::Create("Ramp");
  ramp->SetActive(false);
  auto* own = ramp->AddComponent<MeshCollider>();
  // The flag is only a fallback: with vertices already given, nothing is copied and nothing is
  // logged.
  own->fromRenderer = true;
  own->vertices = {{10, 0, 0}, {12, 0, 0}, {10, 0, 2}};
  own->triangles = {0, 2, 1};
  GameObject* bare = GameObject::Create("Bare");
  bare->SetActive(false);
  bare->AddComponent<MeshCollider>()->fromRenderer = true;
  {
    LogCapture log;
    ramp->SetActive(true);
    bare->SetActive(true);
    // The ramp has no renderer either, so one message and not two shows that only the bare object
    // complained.
    EXPECT_EQ(log.Count("no renderer mesh"), 1);
  }
  EXPECT_EQ(own->vertices.size(), 3u);
  EXPECT_TRUE(bare->GetComponent<MeshCollider>()->vertices.empty());
}

// Five boxes in a row along z. Each case changes the mask, the trigger rule or the length so that
// a different box becomes the first one allowed.
TEST_F(PhysicsTest, PhysicsRaycastHitsTheNearestItsMaskAllows) {
  Physics::SetLayerName(8, "Ships");
  Physics::SetLayerName(9, "Rocks");
  Box("Near", Vec3(0, 0, 5));
  GameObject* mid = Box("Mid", Vec3(0, 0, 10));
  mid->layer = 8;
  GameObject* far = Box("Far", Vec3(0, 0, 15));
  far->layer = 9;
  GameObject* ghost = Box("Ghost", Vec3(0, 0, 2));
  ghost->GetComponent<BoxCollider>()->isTrigger = true;
  GameObject* hidden = Box("Hidden", Vec3(0, 0, 3));
  hidden->layer = Physics::kIgnoreRaycastLayer;

  // The distance runs from the ray's start to the near face, so a unit box centred at z = 5 is hit
  // at 4.5.
  struct Case {
    const char* name;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    float maxDistance;
    const char* expected;  // null: no hit
    float distance;
  };
  const Case cases[] = {
      {"default mask skips the ignore-raycast layer, ignores triggers", Physics::kDefaultRaycastLayers,
       QueryTriggerInteraction::Ignore, 100, "Near", 4.5f},
      {"triggers collide when asked", Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Collide, 100,
       "Ghost", 1.5f},
      {"all layers include the hidden box", Physics::kAllLayers, QueryTriggerInteraction::Ignore, 100,
       "Hidden", 2.5f},
      {"ships and rocks only", Physics::GetMask({"Ships", "Rocks"}), QueryTriggerInteraction::Ignore, 100,
       "Mid", 9.5f},
      {"rocks only", Physics::GetMask({"Rocks"}), QueryTriggerInteraction::Ignore, 100, "Far", 14.5f},
      {"too short", Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, 4, nullptr, 0},
      {"empty mask", 0, QueryTriggerInteraction::Collide, 100, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    // The direction has length 2 on purpose: distances still come back in world units, so it is
    // normalised first. The start is raised by 0.1 so that the reported point has a height to
    // keep.
    bool got = Physics::Raycast(Vec3(0, 0.1f, 0), Vec3(0, 0, 2), c.maxDistance, hit, c.mask, c.triggers);
    // Fatal, so the lines below do not follow a collider pointer when a ray that should hit has
    // missed.
    ASSERT_EQ(got, c.expected != nullptr);
    if (!c.expected) continue;
    EXPECT_EQ(hit.collider->gameObject().name, c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    ExpectNear(hit.point, Vec3(0, 0.1f, c.distance), 1e-3f);
    // The normal points out of the surface, back towards the ray's start.
    ExpectNear(hit.normal, Vec3(0, 0, -1), 1e-3f);
  }

  // The global switch decides for UseGlobal.
  RaycastHit hit;
  Physics::SetQueriesHitTriggers(false);
  // No mask or trigger argument: the defaults leave out Hidden at z = 3 and follow the global
  // switch for triggers, so the first hit is either Near or Ghost.
  ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Near");
  Physics::SetQueriesHitTriggers(true);
  ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Ghost");

  // All hits, nearest first, as many as fit.
  RaycastHit hits[8];
  int n = Physics::RaycastAll(Vec3(0), Vec3(0, 0, 1), 100, hits, Physics::kAllLayers,
                              QueryTriggerInteraction::Collide);
  // Fatal, because the loop below reads n entries and the name list has exactly five.
  ASSERT_EQ(n, 5);
  const char* order[] = {"Ghost", "Hidden", "Near", "Mid", "Far"};
  for (int i = 0; i < n; ++i) EXPECT_EQ(hits[i].collider->gameObject().name, order[i]);
  RaycastHit two[2];
  // A short buffer keeps the nearest hits, not just any two. The return value is the number
  // stored, not the number that would have been hit.
  ASSERT_EQ(Physics::RaycastAll(Vec3(0), Vec3(0, 0, 1), 100, two, Physics::kAllLayers,
                                QueryTriggerInteraction::Collide),
            2);
  EXPECT_EQ(two[0].collider->gameObject().name, "Ghost");
  EXPECT_EQ(two[1].collider->gameObject().name, "Hidden");
}

TEST_F(PhysicsTest, PhysicsRaycastFindsEachColliderOfABodyAndSeesMovedStatics) {
  GameObject* ship = GameObject::Create("Ship");
  ship->AddComponent<Rigidbody>()->isKinematic = true;
  Box("Bow", Vec3(0, 0, 4), Vec3(1), &ship->transform());
  GameObject* stern = Box("Stern", Vec3(0, 0, -4), Vec3(1), &ship->transform());
  stern->layer = 8;
  RaycastHit hit;
  // Asked before any step has run, so objects just created can already be found by queries.
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 10), Vec3(0, 0, -1), 100, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Bow");
  // The hit names the child collider but gives the body found up its parents.
  EXPECT_EQ(hit.rigidbody(), ship->GetComponent<Rigidbody>());
  // The mask is checked against the layer of the collider's own object and not that of its body,
  // so the ray passes through the bow and reaches the stern's face at z = −3.5, a distance of
  // 13.5.
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 10), Vec3(0, 0, -1), 100, hit, 1u << 8));
  EXPECT_EQ(hit.collider->gameObject().name, "Stern");
  EXPECT_NEAR(hit.distance, 13.5f, 1e-3f);

  // A static collider under a moved parent is found where its transform is after a step.
  GameObject* sea = GameObject::Create("Sea");
  Box("Reef", Vec3(0, 0, 0), Vec3(1), &sea->transform());
  // Puts the reef into the world at the origin first, so what follows tests a move and not a first
  // placement.
  Step();
  sea->transform().SetPosition(Vec3(20, 0, 0));
  Step();
  ASSERT_TRUE(Physics::Raycast(Vec3(20, 10, 0), Vec3(0, -1, 0), 100, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Reef");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  // Nothing remains at the old place. The ship does not disturb this, because the ray at z = 0
  // passes between the bow and the stern.
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100));
}

// A, B and C each sit 1 from the origin with radius 0.5, so their near sides are 0.5 away: a query
// radius of 0.6 reaches them and 0.45 does not. B differs by its layer and C by being a trigger,
// which lets the cases filter them one at a time.
TEST_F(PhysicsTest, PhysicsOverlapQueriesFillTheCallerBufferAndCount) {
  Sphere("A", Vec3(1, 0, 0), 0.5f);
  Sphere("B", Vec3(0, 1, 0), 0.5f)->layer = 8;
  GameObject* c = Sphere("C", Vec3(0, 0, 1), 0.5f);
  c->GetComponent<SphereCollider>()->isTrigger = true;
  Sphere("Far", Vec3(10, 0, 0), 0.5f);

  struct Case {
    const char* name;
    float radius;
    size_t buffer;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    int expected;
  };
  const Case cases[] = {
      {"all three near", 0.6f, 8, Physics::kAllLayers, QueryTriggerInteraction::Collide, 3},
      {"buffer of two", 0.6f, 2, Physics::kAllLayers, QueryTriggerInteraction::Collide, 2},
      {"without triggers", 0.6f, 8, Physics::kAllLayers, QueryTriggerInteraction::Ignore, 2},
      {"layer 8 only", 0.6f, 8, 1u << 8, QueryTriggerInteraction::Collide, 1},
      {"too small to reach", 0.45f, 8, Physics::kAllLayers, QueryTriggerInteraction::Collide, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<Collider*> buffer(tc.buffer + 1, nullptr);  // one spare slot must stay untouched
    int n =
        Physics::OverlapSphere(Vec3(0), tc.radius, std::span(buffer.data(), tc.buffer), tc.mask, tc.triggers);
    // The count is capped by the buffer: three spheres overlap in the second case, but two are
    // stored and 2 is returned.
    EXPECT_EQ(n, tc.expected);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      ASSERT_NE(buffer[static_cast<size_t>(i)], nullptr);
      names.push_back(buffer[static_cast<size_t>(i)]->gameObject().name);
    }
    // Results are compared without relying on their order, and std::unique finds only neighbouring
    // duplicates, so the names have to be sorted first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "no collider twice";
    EXPECT_EQ(buffer[tc.buffer], nullptr);
  }

  // A long thin box finds only what lies along its rotated length.
  Collider* found[4] = {};
  // With no rotation the long side lies along x and reaches A, but it is too thin to touch B or C.
  EXPECT_EQ(Physics::OverlapBox(Vec3(0), Vec3(1.2f, 0.1f, 0.1f), Quat(1, 0, 0, 0), found), 1);
  EXPECT_EQ(found[0]->gameObject().name, "A");
  // A quarter turn about z swings the long side onto y, where B is.
  EXPECT_EQ(Physics::OverlapBox(Vec3(0), Vec3(1.2f, 0.1f, 0.1f), Euler(0, 0, 90), found), 1);
  EXPECT_EQ(found[0]->gameObject().name, "B");
  // A quarter turn about y swings it onto z. Only C is there, and as a trigger it is ignored, so
  // the count is 0.
  EXPECT_EQ(Physics::OverlapBox(Vec3(0), Vec3(1.2f, 0.1f, 0.1f), Euler(0, 90, 0), found, Physics::kAllLayers,
                                QueryTriggerInteraction::Ignore),
            0);
}

// ---------------------------------------------------------------- collisions and bodies

TEST_F(PhysicsTest, PhysicsFallingSphereLandsOnAStaticBoxWithOneCollisionEnter) {
  // The top face is at y = 0, so a ball of radius 0.5 comes to rest with its centre at 0.5.
  GameObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  GameObject* ball = Sphere("Ball", Vec3(0, 5.5f, 0), 0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  auto* ballLog = ball->AddComponent<ContactLog>();
  auto* groundLog = ground->AddComponent<ContactLog>();

  Step(64);  // a free fall of 5 m takes about 1 s
  EXPECT_LT(ball->transform().position().y, 5.5f);
  // Two more seconds, most of it at rest, so repeated enter calls for a resting contact would show
  // up in the counts below.
  Step(128);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
  EXPECT_EQ(ballLog->Count("collision-enter"), 1);
  EXPECT_EQ(ballLog->Count("collision-exit"), 0);
  ASSERT_EQ(groundLog->Count("collision-enter"), 1);

  // A reference into the log's vector. A later call may make the vector grow and move its entries,
  // so this one and seenByGround are used only before the next Step.
  const Collision& seenByBall = ballLog->calls[0].collision;
  EXPECT_EQ(seenByBall.collider, ground->GetComponent<Collider>());
  // The normal points from the other collider towards the one being told: up for the ball, and
  // down for the ground below.
  ExpectNear(seenByBall.normal, Vec3(0, 1, 0), 1e-3f);
  // Between the surfaces, which overlap by at most one step of travel (about 0.15 m) at impact.
  EXPECT_NEAR(seenByBall.point.y, 0.0f, 0.16f);
  EXPECT_NEAR(seenByBall.point.x, 0.0f, 1e-3f);
  // The ground comes up at the ball at about the speed of a 5 m fall.
  EXPECT_NEAR(seenByBall.relativeVelocity.y, std::sqrt(2 * 9.81f * 5.0f), 0.5f);
  const Collision& seenByGround = groundLog->calls[0].collision;
  EXPECT_EQ(seenByGround.collider, ball->GetComponent<Collider>());
  ExpectNear(seenByGround.normal, Vec3(0, -1, 0), 1e-3f);
  EXPECT_EQ(seenByGround.rigidbody(), rb);

  // Lifted clear, the contact ends once on each side.
  ball->transform().SetPosition(Vec3(0, 3, 0));
  // The ball falls only a little in two steps, so it is still far above the ground and cannot land
  // again.
  Step(2);
  EXPECT_EQ(ballLog->Count("collision-exit"), 1);
  EXPECT_EQ(groundLog->Count("collision-exit"), 1);
}

TEST_F(PhysicsTest, PhysicsBallLandingOnASphereABoxOrACapsuleReportsOneContactOnTop) {
  // Each solid's top is at y = 1, so one table of expectations fits the ball-on-sphere,
  // ball-on-box and ball-on-capsule contact paths alike.
  struct Case {
    const char* name;
    std::function<void(GameObject&)> give;
  };
  const Case cases[] = {
      {"sphere", [](GameObject& g) { g.AddComponent<SphereCollider>()->radius = 1; }},
      {"box", [](GameObject& g) { g.AddComponent<BoxCollider>()->size = Vec3(2); }},
      {"capsule",
       [](GameObject& g) {
         auto* c = g.AddComponent<CapsuleCollider>();
         c->radius = 1;
         c->height = 4;
         c->direction = CapsuleDirection::X;
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Engine local;
    local.time().fixedDeltaTime = kDt;
    GameObject* rock = GameObject::Create("Rock");
    tc.give(*rock);
    GameObject* ball = Sphere("Ball", Vec3(0, 3, 0), 0.5f);
    ball->AddComponent<Rigidbody>();
    auto* ballLog = ball->AddComponent<ContactLog>();
    auto* rockLog = rock->AddComponent<ContactLog>();
    local.Run(96, kDt);  // a 1.5 m fall takes 35 steps
    ASSERT_EQ(ballLog->Count("collision-enter"), 1);
    EXPECT_EQ(ballLog->Count("collision-exit"), 0);
    EXPECT_EQ(rockLog->Count("collision-enter"), 1);
    const Collision& seenByBall = ballLog->calls[0].collision;
    EXPECT_EQ(seenByBall.collider, rock->GetComponent<Collider>());
    ExpectNear(seenByBall.normal, Vec3(0, 1, 0), 1e-3f);
    // Between the surfaces, which overlap by at most one step of travel (under 0.1 m).
    EXPECT_NEAR(seenByBall.point.y, 1.0f, 0.1f);
    EXPECT_NEAR(seenByBall.point.x, 0.0f, 1e-3f);
    EXPECT_NEAR(seenByBall.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.5f);
    EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.02f);
  }
}

TEST_F(PhysicsTest, PhysicsSleepingBallStillHearsASweepAndWakesWhenPushed) {
  GameObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject* ball = Sphere("Ball", Vec3(0, 0.5f, 0), 0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  auto* ballLog = ball->AddComponent<ContactLog>();
  Step(192);  // resting still for 2 s puts a body to sleep
  ASSERT_TRUE(rb->IsSleeping());
  ASSERT_EQ(ballLog->Count("collision-enter"), 1);
  EXPECT_EQ(ballLog->calls[0].other, ground->name);

  // A kinematic paddle sweeps along x with a trigger sensor 1 m ahead of it.
  GameObject* paddle = Box("Paddle", Vec3(-3.02f, 0.5f, 0), Vec3(1));
  auto* kin = paddle->AddComponent<Rigidbody>();
  kin->isKinematic = true;
  // Small enough to stay clear of the ground.
  GameObject* sensor = Sphere("Sensor", Vec3(1, 0, 0), 0.45f, &paddle->transform());
  sensor->GetComponent<SphereCollider>()->isTrigger = true;
  auto* sensorLog = sensor->AddComponent<ContactLog>();
  Step();
  const uint64_t start = Time::frameCount();
  bool asleepAtEnter = false;
  for (int i = 1; i <= 60; ++i) {
    kin->MovePosition(Vec3(-3.02f + 0.05f * static_cast<float>(i), 0.5f, 0));
    Step();
    if (sensorLog->Count("trigger-enter") == 1 && sensorLog->calls.back().step == Time::frameCount())
      asleepAtEnter = rb->IsSleeping();
  }
  // The sensor's centre comes within 0.95 m of the ball's at sweep step 22 (x = -0.92).
  EXPECT_EQ(sensorLog->OnlyStep("trigger-enter"), start + 22);
  EXPECT_EQ(ballLog->OnlyStep("trigger-enter"), start + 22);
  EXPECT_TRUE(asleepAtEnter);
  // The paddle reaches the ball at sweep step 41 and pushes it along.
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(ball->transform().position().x, 0.3f);
  EXPECT_TRUE(std::any_of(ballLog->calls.begin(), ballLog->calls.end(), [](const ContactLog::Call& c) {
    return c.what == "collision-enter" && c.other == "Paddle";
  }));
}

TEST_F(PhysicsTest, PhysicsBallBackingOffAWallAndReturningHearsEachContact) {
  // Backing off 8 cm parts the two beyond contact distance while their broadphase boxes still
  // overlap; the contact ends there and begins again on each return.
  Box("Wall", Vec3(2, 0, 0), Vec3(1, 4, 4));
  GameObject* ball = Sphere("Ball", Vec3(0), 0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->useGravity = false;
  auto* log = ball->AddComponent<ContactLog>();
  rb->SetVelocity(Vec3(2, 0, 0));
  Step(40);  // 1 m to the wall's face
  ASSERT_EQ(log->Count("collision-enter"), 1);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    rb->SetVelocity(Vec3(-0.32f, 0, 0));
    Step(16);
    EXPECT_NEAR(ball->transform().position().x, 0.92f, 0.01f);
    EXPECT_EQ(log->Count("collision-exit"), round);
    rb->SetVelocity(Vec3(0.32f, 0, 0));
    Step(24);
    EXPECT_NEAR(ball->transform().position().x, 1.0f, 0.01f);
    EXPECT_EQ(log->Count("collision-enter"), round + 1);
  }
  EXPECT_EQ(log->calls.back().other, "Wall");
}

TEST_F(PhysicsTest, PhysicsBodyWithChildCollidersNamesTheColliderThatTouched) {
  GameObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition(Vec3(0, 1, 0));
  crate->AddComponent<Rigidbody>();
  // A low keel under a high top: only the keel can reach the ground.
  Box("Keel", Vec3(0, -0.25f, 0), Vec3(1, 0.5f, 1), &crate->transform());
  // Spans 1 to 1.5 above the crate's origin, well clear of the keel, which spans −0.5 to 0.
  Box("Top", Vec3(0, 1.25f, 0), Vec3(1, 0.5f, 1), &crate->transform());
  auto* crateLog = crate->AddComponent<ContactLog>();
  auto* groundLog = ground->AddComponent<ContactLog>();
  Step(128);
  // The keel's underside is 0.5 below the crate's origin, so that is the height at rest.
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  ASSERT_EQ(groundLog->Count("collision-enter"), 1);
  // The ground is told the child collider that touched and not the object that carries the body.
  EXPECT_EQ(groundLog->calls[0].other, "Keel");
  // The body's object hears about its child's contact.
  ASSERT_EQ(crateLog->Count("collision-enter"), 1);
  EXPECT_EQ(crateLog->calls[0].other, "Ground");
}

TEST_F(PhysicsTest, PhysicsAnchorCarriesBodiesRestingOnItsDecks) {
  // The anchor slides the whole sea along; a crate resting on a deck rides with it and does not
  // slip, whether the deck is static or a kinematic body.
  for (bool kinematicDeck : {false, true}) {
    SCOPED_TRACE(kinematicDeck ? "kinematic deck" : "static deck");
    Engine local;
    local.time().fixedDeltaTime = kDt;
    GameObject* sea = GameObject::Create("Sea");
    GameObject* deck = Box("Deck", Vec3(0, -0.5f, 0), Vec3(6, 1, 6), &sea->transform());
    if (kinematicDeck) deck->AddComponent<Rigidbody>()->isKinematic = true;
    // Starts with its underside exactly on the deck's top at y = 0.
    GameObject* crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1), &sea->transform());
    auto* rb = crate->AddComponent<Rigidbody>();
    // The crate has to be at rest before its place is measured, otherwise settling would look like
    // slipping.
    local.Run(32, kDt);  // settle
    // Measured in the sea's own space, where a crate that rides along keeps the same coordinates.
    Vec3 before = sea->transform().InverseTransformPoint(crate->transform().position());
    auto* drift = sea->AddComponent<Mover>();
    drift->delta = Vec3(0, 0, -0.1f);  // 6.4 m/s
    local.Run(128, kDt);
    // 128 steps of 0.1 make 12.8. The deck reaches only 3 from its centre, so a crate left behind
    // would have dropped off long before.
    EXPECT_NEAR(sea->transform().position().z, -12.8f, 1e-3f);
    Vec3 after = sea->transform().InverseTransformPoint(crate->transform().position());
    ExpectNear(after, before, 0.01f);
    // The body's velocity stays near zero while the sea moves at 6.4 m/s, so being carried must
    // not turn into velocity of its own.
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  }
}

// With m = 2, f = 10 and a step of 1/64 s, the modes give 0.078125, 0.15625, 5 and 10 m/s: Force
// uses mass and time, Acceleration only time, Impulse only mass, and VelocityChange neither.
TEST_F(PhysicsTest, PhysicsForceModesGiveTheirVelocityAfterOneStep) {
  const float m = 2, f = 10;
  struct Case {
    ForceMode mode;
    float velocity;
  };
  const Case cases[] = {
      {ForceMode::Force, f / m * kDt},
      {ForceMode::Acceleration, f * kDt},
      {ForceMode::Impulse, f / m},
      {ForceMode::VelocityChange, f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameObject* g = Sphere("Ball", Vec3(0), 0.5f);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->mass = m;
    rb->useGravity = false;
    Step();
    rb->AddForce(Vec3(f, 0, 0), c.mode);
    EXPECT_FLOAT_EQ(rb->velocity().x, 0.0f) << "forces wait for the step";
    Step();
    EXPECT_NEAR(rb->velocity().x, c.velocity, 1e-5f);
    // The position moves by the new velocity within the same step, so velocity is updated first.
    EXPECT_NEAR(g->transform().position().x, c.velocity * kDt, 1e-5f);
    ExpectNear(Vec3(0, rb->velocity().y, rb->velocity().z), Vec3(0), 1e-6f);
    // The next case puts its ball in the same place, so this one must be gone, with a step run,
    // before the next is created.
    Destroy(g);
    Step();
  }

  // Gravity on: one step of free fall.
  GameObject* g = Sphere("Stone", Vec3(0, 10, 0), 0.5f);
  auto* rb = g->AddComponent<Rigidbody>();
  Step();
  EXPECT_NEAR(rb->velocity().y, -9.81f * kDt, 1e-4f);
  // Torque about y with VelocityChange spins at once by that much.
  rb->AddTorque(Vec3(0, 3, 0), ForceMode::VelocityChange);
  Step();
  // One step of angular drag at 0.05 per second is already taken off: 3 · (1 − 0.05 / 64) is about
  // 2.9977. The tolerance is smaller than that loss, so the drag is really tested.
  EXPECT_NEAR(rb->angularVelocity().y, 3.0f * (1 - 0.05f * kDt), 1e-3f);
}

// The push fades in a straight line as 1 − distance / radius, measured to the body's centre. With
// force 8 and radius 4, distance 1 gives 6, distance 2 gives 4 and distance 3 gives 2.
TEST_F(PhysicsTest, PhysicsExplosionForceFallsOffWithDistanceAndLifts) {
  const float force = 8, radius = 4;
  struct Case {
    Vec3 at;
    float upwards;
    Vec3 velocity;
  };
  const Case cases[] = {
      {Vec3(1, 0, 0), 0, Vec3(force * 0.75f, 0, 0)},
      {Vec3(2, 0, 0), 0, Vec3(force * 0.5f, 0, 0)},
      {Vec3(0, 0, -3), 0, Vec3(0, 0, -force * 0.25f)},
      {Vec3(6, 0, 0), 0, Vec3(0)},  // outside the radius
      // Taken from 1 m below the centre, the push at (2, 0, 0) points up along (2, 1, 0).
      {Vec3(2, 0, 0), 1, glm::normalize(Vec3(2, 1, 0)) * (force * 0.5f)},
  };
  for (const Case& c : cases) {
    // A sum that differs for each case, enough to tell them apart in a failure message.
    SCOPED_TRACE(c.at.x + c.at.z + c.upwards);
    GameObject* g = Sphere("Barrel", c.at, 0.25f);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->useGravity = false;
    Step();
    rb->AddExplosionForce(force, Vec3(0), radius, c.upwards, ForceMode::VelocityChange);
    Step();
    ExpectNear(rb->velocity(), c.velocity, 1e-4f);
    Destroy(g);
    Step();
  }
  // Radius 0: full force at any distance.
  GameObject* g = Sphere("Far", Vec3(0, 0, 50), 0.25f);
  auto* rb = g->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->mass = 4;
  Step();
  // Impulse divides by mass, so 8 on a mass of 4 gives 2 m/s even at 50 m, where a nonzero radius
  // of 4 would give nothing.
  rb->AddExplosionForce(force, Vec3(0), 0, 0, ForceMode::Impulse);
  Step();
  ExpectNear(rb->velocity(), Vec3(0, 0, force / 4), 1e-4f);
}

TEST_F(PhysicsTest, PhysicsVelocityLimitsHold) {
  GameObject* g = Sphere("Shot", Vec3(0), 0.25f);
  auto* rb = g->AddComponent<Rigidbody>();
  rb->useGravity = false;
  // Without this, drag would pull the spin slightly below the limit that is checked.
  rb->angularDrag = 0;
  rb->maxLinearVelocity = 3;
  rb->maxAngularVelocity = 2;
  Step();
  rb->AddForce(Vec3(30, 40, 0), ForceMode::VelocityChange);
  rb->AddTorque(Vec3(0, 0, 10), ForceMode::VelocityChange);
  Step();
  // The velocity is shortened as a whole and keeps its direction: (30, 40) has length 50, and
  // scaling it to 3 gives (1.8, 2.4). Limiting each axis separately would give (3, 3).
  ExpectNear(rb->velocity(), Vec3(1.8f, 2.4f, 0), 1e-4f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 2.0f, 1e-4f);
  // The move uses the limited velocity, so a strong push cannot carry the body further than the
  // limit within that step.
  ExpectNear(g->transform().position(), Vec3(1.8f, 2.4f, 0) * kDt, 1e-5f);
  // Set directly, the next step clamps it too.
  rb->SetVelocity(Vec3(0, 0, -100));
  Step();
  ExpectNear(rb->velocity(), Vec3(0, 0, -3), 1e-4f);
}

TEST_F(PhysicsTest, PhysicsKinematicMoveSweepsAndPushesDynamicBodies) {
  GameObject* paddle = Box("Paddle", Vec3(-2, 0, 0), Vec3(1));
  auto* kin = paddle->AddComponent<Rigidbody>();
  kin->isKinematic = true;
  GameObject* ball = Sphere("Ball", Vec3(0, 0, 0), 0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->useGravity = false;
  auto* ballLog = ball->AddComponent<ContactLog>();
  Step();
  for (int i = 1; i <= 40; ++i) {
    // Targets are absolute and 0.05 apart, which is 3.2 m/s. The paddle's face meets the ball when
    // its centre is at −1, at i = 20, leaving 20 more steps to push.
    kin->MovePosition(Vec3(-2 + 0.05f * static_cast<float>(i), 0, 0));
    Step();
    // A kinematic body reaches its target in each step, and the ball in its way does not slow it.
    EXPECT_NEAR(paddle->transform().position().x, -2 + 0.05f * static_cast<float>(i), 1e-5f);
  }
  EXPECT_GT(ball->transform().position().x, 0.3f);
  EXPECT_GT(rb->velocity().x, 0.5f);
  // At least one, because the ball may leave the paddle and be hit again.
  EXPECT_GE(ballLog->Count("collision-enter"), 1);
}

TEST_F(PhysicsTest, PhysicsJointsHoldTheirBodies) {
  // A fixed joint to the world keeps its body where it is against gravity.
  GameObject* lamp = Box("Lamp", Vec3(0, 5, 0), Vec3(0.5f));
  lamp->AddComponent<Rigidbody>();
  // No connectedBody is set, so the joint holds the lamp to the world.
  auto* fixed = lamp->AddComponent<FixedJoint>();
  // A pendulum: a bob 1 m from a hinge at the origin, swinging about z.
  GameObject* bob = Sphere("Bob", Vec3(1, 0, 0), 0.1f);
  bob->AddComponent<Rigidbody>();
  auto* hinge = bob->AddComponent<HingeJoint>();
  // The anchor is in the bob's own space: (1, 0, 0) + (−1, 0, 0) puts the hinge at the origin.
  hinge->anchor = Vec3(-1, 0, 0);
  hinge->axis = Vec3(0, 0, 1);
  // A two-bone limb: the lower bone hangs from the upper one, which hangs from the world.
  GameObject* upper = Box("Upper", Vec3(5, 0, 0), Vec3(0.2f, 1, 0.2f));
  upper->AddComponent<Rigidbody>();
  upper->AddComponent<FixedJoint>();
  GameObject* lower = Box("Lower", Vec3(5, -1.05f, 0), Vec3(0.2f, 1, 0.2f));
  lower->AddComponent<Rigidbody>();
  auto* knee = lower->AddComponent<CharacterJoint>();
  // In the lower bone's space: −1.05 + 0.55 = −0.5, the bottom end of the upper bone. The lower
  // bone's top is at −0.55, so a small gap keeps the two boxes from touching.
  knee->anchor = Vec3(0, 0.55f, 0);
  knee->axis = Vec3(0, 1, 0);
  knee->swingAxis = Vec3(1, 0, 0);
  knee->connectedBody = upper->GetComponent<Rigidbody>();
  // One step, after which all three joints report that they are connected.
  Step();
  EXPECT_TRUE(fixed->connected());
  EXPECT_TRUE(hinge->connected());
  EXPECT_TRUE(knee->connected());

  float lowestBob = 0;
  for (int i = 0; i < 128; ++i) {
    Step();
    Vec3 p = bob->transform().position();
    // Checked in every step, so stretching would be noticed anywhere along the swing and not just
    // at its end.
    EXPECT_NEAR(glm::length(p), 1.0f, 0.02f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    lowestBob = std::min(lowestBob, p.y);
  }
  // The bob starts level with the hinge and has to pass close to the lowest point, which a joint
  // that held it rigidly would also fail.
  EXPECT_LT(lowestBob, -0.9f);
  ExpectNear(lamp->transform().position(), Vec3(0, 5, 0), 0.01f);
  ExpectNear(lower->transform().position(), Vec3(5, -1.05f, 0), 0.02f);

  // Without its joint the lamp falls.
  fixed->SetEnabled(false);
  // Half a second of free fall is about 1.2 m, well past the 0.5 m asked for.
  Step(32);
  EXPECT_LT(lamp->transform().position().y, 4.5f);
}

// ---------------------------------------------------------------- layers and content

TEST_F(PhysicsTest, PhysicsLayerNamesAndTheCollisionMatrix) {
  EXPECT_EQ(Physics::NameToLayer("Default"), 0);
  EXPECT_EQ(Physics::LayerToName(Physics::kIgnoreRaycastLayer), "IgnoreRaycast");
  // Unknown until it is named below, so a name given in another test must not carry over.
  EXPECT_EQ(Physics::NameToLayer("Ships"), -1);
  Physics::SetLayerName(8, "Ships");
  Physics::SetLayerName(9, "Reefs");
  EXPECT_EQ(Physics::NameToLayer("Ships"), 8);
  EXPECT_EQ(Physics::LayerToName(9), "Reefs");
  EXPECT_EQ(Physics::LayerToName(40), "");
  // An unknown name adds no bit to the mask, so "Nope" leaves just layers 0 and 8.
  EXPECT_EQ(Physics::GetMask({"Default", "Ships", "Nope"}), 1u | (1u << 8));
  {
    LogCapture log;
    Physics::SetLayerName(32, "Nope");
    // Layers outside 0 to 31 are reported in the log by both setters, one message for each call.
    Physics::IgnoreLayerCollision(-1, 3);
    EXPECT_EQ(log.Count("out of range"), 1);
    EXPECT_EQ(log.Count("layers go from 0 to 31"), 1);
  }

  Physics::IgnoreLayerCollision(8, 9);
  // Asked the other way round: ignoring a pair applies in both directions.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_EQ(Physics::GetLayerCollisionMask(8) & (1u << 9), 0u);
  GameObject* reef = Box("Reef", Vec3(0));
  reef->layer = 9;
  GameObject* ship = Sphere("Ship", Vec3(0.2f, 0, 0), 0.5f);
  ship->layer = 8;
  ship->GetComponent<SphereCollider>()->isTrigger = true;
  ship->AddComponent<Rigidbody>()->isKinematic = true;
  auto* log = ship->AddComponent<ContactLog>();
  Step(2);
  EXPECT_EQ(log->Count("trigger-enter"), 0);
  // Turns the pair back on. The ship has been inside the reef all along, so the enter comes at the
  // next step without any movement.
  Physics::IgnoreLayerCollision(8, 9, false);
  Step();
  EXPECT_EQ(log->Count("trigger-enter"), 1);
  // Moving the ship to an ignored layer at run time ends the overlap.
  Physics::IgnoreLayerCollision(7, 9);
  ship->layer = 7;
  Step();
  // Unlike disabling a collider, changing its layer does raise the exit.
  EXPECT_EQ(log->Count("trigger-exit"), 1);
}

TEST_F(PhysicsTest, PhysicsComponentsLoadFromContentAndCopyWithInstantiate) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody",
                           "FixedJoint", "HingeJoint", "CharacterJoint", "PhysicsSettings"})
    EXPECT_TRUE(registry.Has(name)) << name;

  namespace fs = std::filesystem;
  std::string root = (fs::path(testing::TempDir()) / "physics_test_XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so from here on root holds the folder that
  // was created.
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  fs::create_directories(fs::path(root) / "scenes");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // LoadScene reads it.
  std::ofstream(fs::path(root) / "scenes/harbour.json") << R"({ "objects": [
    { "name": "Settings", "components": [ { "type": "PhysicsSettings", "layerNames": ["", "", "", "", "", "", "", "", "Ships", "Reefs"],
        "ignoredCollisions": [ { "a": "Ships", "b": "Reefs" } ], "gravity": [0, -5, 0] } ] },
    { "name": "Pier", "layer": 9, "components": [
        { "type": "BoxCollider", "size": [4, 1, 2], "center": [0, 0.5, 0] },
        { "type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": "X", "isTrigger": true } ] },
    { "name": "Tub", "position": [0, 5, 0], "components": [
        { "type": "Rigidbody", "mass": 3, "drag": 0.5, "constraints": 112, "collisionDetectionMode": "Continuous" },
        { "type": "SphereCollider", "radius": 0.75 },
        { "type": "HingeJoint", "axis": [0, 0, 1], "useLimits": true, "minAngle": -30, "maxAngle": 45 } ] },
    { "name": "Ramp", "position": [10, 0, 0], "components": [
        { "type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 2] } ] } ] })";
  LoadContext ctx(root, registry);
  ASSERT_TRUE(LoadScene("scenes/harbour.json", e.ActiveScene(), ctx));
  // Loading has finished, so the checks below use only the objects in memory.
  fs::remove_all(root);

  // A name's index in layerNames is its layer, so "Reefs", after eight blanks and "Ships", is
  // layer 9. The ignored pair is given by name and checked by number.
  EXPECT_EQ(Physics::NameToLayer("Reefs"), 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
  ExpectNear(Physics::gravity(), Vec3(0, -5, 0), 0);
  GameObject* pier = nullptr;
  GameObject* tub = nullptr;
  for (GameObject* g : e.ActiveScene().GetRootGameObjects()) {
    if (g->name == "Pier") pier = g;
    if (g->name == "Tub") tub = g;
  }
  ASSERT_TRUE(pier && tub);
  auto* box = pier->GetComponent<BoxCollider>();
  EXPECT_EQ(box->size, Vec3(4, 1, 2));
  Bounds b = box->bounds();
  ExpectNear(b.center, Vec3(0, 0.5f, 0), 1e-4f);
  ExpectNear(b.size, Vec3(4, 1, 2), 0.05f);
  auto* capsule = pier->GetComponent<CapsuleCollider>();
  EXPECT_EQ(capsule->direction, CapsuleDirection::X);
  // The height of 3 runs along X and includes the round ends, and a radius of 0.25 makes it 0.5
  // across.
  ExpectNear(capsule->bounds().size, Vec3(3, 0.5f, 0.5f), 0.05f);
  auto* rb = tub->GetComponent<Rigidbody>();
  EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::Continuous);

  // Copies the loaded object, so the values below have passed through both the scene file and
  // Instantiate.
  Transform* copyRoot = &Instantiate(*tub)->transform();
  auto* copy = copyRoot->gameObject().GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(copy->mass, 3);
  EXPECT_FLOAT_EQ(copy->drag, 0.5f);
  EXPECT_FLOAT_EQ(copyRoot->gameObject().GetComponent<SphereCollider>()->radius, 0.75f);
  EXPECT_FLOAT_EQ(copyRoot->gameObject().GetComponent<HingeJoint>()->maxAngle, 45);

  // The ramp mesh answers rays from above.
  RaycastHit hit;
  // The ramp's corner is at x = 10, so the ray comes down at (0.2, 0.2) in its space, inside the
  // triangle, and meets it at y = 0 after 3 units.
  ASSERT_TRUE(Physics::Raycast(Vec3(10.2f, 3, 0.2f), Vec3(0, -1, 0), 10, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Ramp");
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
}

// Writes plain fields and transforms with no call to announce the change, then expects one step to
// pick it up. Each edit moves the box's right edge, which is what decides whether it reaches the
// diver at 1.0..2.0.
TEST_F(PhysicsTest, PhysicsFieldEditsTakeEffectAtTheNextStep) {
  GameObject* rock = Box("Rock", Vec3(0));
  auto* box = rock->GetComponent<BoxCollider>();
  GameObject* diver = Sphere("Diver", Vec3(1.5f, 0, 0), 0.5f);
  diver->GetComponent<SphereCollider>()->isTrigger = true;
  diver->AddComponent<Rigidbody>()->isKinematic = true;
  auto* log = diver->AddComponent<ContactLog>();
  Step();
  EXPECT_EQ(log->Count("trigger-enter"), 0);
  box->size = Vec3(2.2f, 1, 1);  // now reaches x = 1.1, within the diver's 1.0..2.0
  Step();
  EXPECT_EQ(log->Count("trigger-enter"), 1);
  box->center = Vec3(-1, 0, 0);  // back to x ≤ 0.1
  Step();
  EXPECT_EQ(log->Count("trigger-exit"), 1);
  // The scale acts on the center field as well as on the size: −1 becomes −2, with 2.2 to each
  // side.
  rock->transform().SetLocalScale(Vec3(2, 1, 1));  // scaled: −4.2..0.2, still clear
  Step();
  EXPECT_EQ(log->Count("trigger-enter"), 1);
  rock->transform().SetLocalScale(Vec3(3, 1, 1));  // −6.3..0.3, still clear
  // Both edits come before one step, and only their combined result counts: 0.2 · 3 = 0.6, with
  // 3.3 to each side.
  box->center = Vec3(0.2f, 0, 0);                  // −2.7..3.9: overlaps again
  Step();
  EXPECT_EQ(log->Count("trigger-enter"), 2);
  EXPECT_EQ(log->Count("trigger-exit"), 1);
}

}  // namespace
}  // namespace engine
