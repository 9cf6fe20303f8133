// Pooled copies reused the way cannonballs and hit effects are: a shot taken back mid-flight comes
// back as it was made and nothing of its last life reaches the next one; copies that return
// themselves after a lifetime; the cap and its one log line; copies made at load, none in frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/util/Pool.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

using namespace engine;
using game::Pool;
using game::PoolHooks;
using game::PoolingManager;
using game::PoolRecipe;
using game::PoolTicket;
using game::StandardPoolable;

namespace {

constexpr double kDt = 1.0 / 64.0;

// The game side of a shot: what it starts when fired, what it is told by physics and the pool.
class Shot : public Component, public PoolHooks {
  ENGINE_COMPONENT(Shot)
 public:
  int routineSteps = 0, fizzes = 0, taken = 0, returned = 0;
  std::vector<std::string> contacts;

  void Fire(const Vec3& velocity) {
    GetComponent<Rigidbody>()->SetVelocity(velocity);
    GetComponent<Rigidbody>()->SetAngularVelocity(Vec3(0, 3, 0));
    StartRoutine(Count());
    Invoke("Fizz", 2.0f, [this] { ++fizzes; });
    tween::Scale(transform(), 3.0f, 4.0f);
  }
  void OnTakenFromPool() override { ++taken; }
  void OnReturnedToPool() override { ++returned; }
  void OnTriggerEnter(Collider& other) override { contacts.push_back("enter " + other.name()); }
  void OnTriggerExit(Collider& other) override { contacts.push_back("exit " + other.name()); }
  void OnCollisionEnter(const Collision& c) override { contacts.push_back("hit " + c.collider->name()); }

 private:
  Routine Count() {
    for (;;) {
      ++routineSteps;
      co_await NextFrame();
    }
  }
};

// What the other side of a contact hears.
class Ear : public Component {
  ENGINE_COMPONENT(Ear)
 public:
  std::vector<std::string> heard;
  void OnTriggerEnter(Collider& other) override { heard.push_back("enter " + other.name()); }
  void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.name()); }
  void OnCollisionEnter(const Collision& c) override { heard.push_back("hit " + c.collider->name()); }
};

struct BoundStore {
  MemoryStore store;
  BoundStore() { Prefs::Bind(&store); }
  ~BoundStore() { Prefs::Bind(nullptr); }
};

// Everything a reset puts back, read off a copy.
struct Snapshot {
  struct Node {
    std::string name;
    const Transform* parent;
    Vec3 position, scale;
    Quat rotation;
    bool active;
  };
  std::vector<Node> nodes;
  std::vector<bool> enabled;
  Vec3 velocity, angularVelocity;
  bool kinematic, gravity, overridden, trailStopped;

  static void Walk(const Transform& t, Snapshot& s) {
    const GameObject& g = t.gameObject();
    s.nodes.push_back({g.name, t.parent(), t.localPosition(), t.localScale(), t.localRotation(), g.activeSelf()});
    for (size_t i = 1; i < g.components().size(); ++i) s.enabled.push_back(g.components()[i]->enabled());
    for (const Transform* c : t.children()) Walk(*c, s);
  }
  static Snapshot Of(StandardPoolable& copy) {
    Snapshot s;
    Walk(copy.transform(), s);
    auto* rb = copy.GetComponent<Rigidbody>();
    s.velocity = rb->velocity();
    s.angularVelocity = rb->angularVelocity();
    s.kinematic = rb->isKinematic;
    s.gravity = rb->useGravity;
    s.overridden = copy.GetComponentInChildren<MeshRenderer>(true)->HasPropertyBlock();
    s.trailStopped = copy.GetComponentInChildren<ParticleSystem>(true)->isStopped();
    return s;
  }
  void ExpectSame(const Snapshot& o) const {
    ASSERT_EQ(nodes.size(), o.nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      SCOPED_TRACE(nodes[i].name);
      EXPECT_EQ(nodes[i].name, o.nodes[i].name);
      EXPECT_EQ(nodes[i].parent, o.nodes[i].parent);
      EXPECT_EQ(nodes[i].position, o.nodes[i].position);
      EXPECT_EQ(nodes[i].scale, o.nodes[i].scale);
      EXPECT_EQ(nodes[i].rotation, o.nodes[i].rotation);
      EXPECT_EQ(nodes[i].active, o.nodes[i].active);
    }
    EXPECT_EQ(enabled, o.enabled);
    EXPECT_EQ(velocity, o.velocity);
    EXPECT_EQ(angularVelocity, o.angularVelocity);
    EXPECT_EQ(kinematic, o.kinematic);
    EXPECT_EQ(gravity, o.gravity);
    EXPECT_EQ(overridden, o.overridden);
    EXPECT_EQ(trailStopped, o.trailStopped);
  }
};

class PoolReuseTest : public ::testing::Test {
 protected:
  BoundStore prefs;
  Engine e;
  PoolRecipe recipe;
  PoolReuseTest() { e.time().fixedDeltaTime = static_cast<float>(kDt); }

  // A cannonball: a body and a sphere, a trail child that emits while it flies, a glow child.
  StandardPoolable* MakeCannonball() {
    GameObject* t = e.CreateTemplate("Cannonball");
    t->AddComponent<Rigidbody>()->collisionDetectionMode = CollisionDetectionMode::Continuous;
    t->AddComponent<SphereCollider>()->radius = 0.2f;
    t->AddComponent<Shot>();
    auto* p = t->AddComponent<StandardPoolable>();
    GameObject* trail = e.CreateGameObject("Trail", &t->transform());
    trail->transform().SetLocalPosition(Vec3(0, 0, -0.3f));
    auto* ps = trail->AddComponent<ParticleSystem>();
    ps->loop = true;
    ps->playOnAwake = true;
    GameObject* glow = e.CreateGameObject("Glow", &t->transform());
    glow->AddComponent<MeshRenderer>();
    return p;
  }
  PoolingManager* MakeManager(StandardPoolable* prefab, int start, Pool::PoolType type, int cap = 4096,
                              float lifetime = 0) {
    recipe.poolablePrefab = prefab;
    recipe.startingPoolSize = start;
    recipe.poolType = type;
    recipe.maxPoolSize = cap;
    recipe.lifetime = lifetime;
    GameObject* go = GameObject::Create("Pools");
    go->SetActive(false);
    auto* pm = go->AddComponent<PoolingManager>();
    pm->poolRecipes.emplace_back(&recipe);
    go->SetActive(true);
    return pm;
  }
  void Run(double seconds) { e.RunFor(seconds, kDt); }
};

TEST_F(PoolReuseTest, ACannonballTakenBackMidFlightComesBackAsMadeAndItsLastLifeNeverReachesTheNext) {
  GameObject* reef = GameObject::Create("Reef");
  reef->transform().SetPosition(Vec3(5, 1, 0));
  reef->AddComponent<BoxCollider>()->size = Vec3(2, 4, 4);
  reef->GetComponent<BoxCollider>()->isTrigger = true;
  auto* reefEar = reef->AddComponent<Ear>();
  GameObject* hull = GameObject::Create("Hull");
  hull->transform().SetPosition(Vec3(-30, 1, 0));
  hull->AddComponent<BoxCollider>()->size = Vec3(1, 4, 4);
  auto* hullEar = hull->AddComponent<Ear>();
  Transform& deck = GameObject::Create("Deck")->transform();

  PoolingManager* pm = MakeManager(MakeCannonball(), 1, Pool::PoolType::Dynamic);
  Pool* pool = pm->GetPool(recipe);
  StandardPoolable* idle = pool->queue[0].Get();
  ASSERT_NE(idle, nullptr);
  const Snapshot asMade = Snapshot::Of(*idle);
  EXPECT_FALSE(asMade.kinematic);
  EXPECT_TRUE(asMade.trailStopped);

  // Fired from a muzzle towards the reef, carried along by the deck for a while.
  StandardPoolable* ball = pm->Request(recipe, Vec3(0, 1, 0), Quat(1, 0, 0, 0));
  ASSERT_EQ(ball, idle);
  const PoolTicket firstLife(ball);
  const Ref<StandardPoolable> handle(ball);
  auto* shot = ball->GetComponent<Shot>();
  auto* rb = ball->GetComponent<Rigidbody>();
  shot->Fire(Vec3(8, 0, 0));
  rb->useGravity = false;
  ball->transform().SetParent(&deck);
  Transform* trail = ball->transform().Find("Trail");
  trail->SetLocalPosition(Vec3(0, 0, -1));
  ball->transform().Find("Glow")->gameObject().SetActive(false);
  MaterialPropertyBlock tint;
  tint.SetFloat(1, 0.5f);
  ball->GetComponentInChildren<MeshRenderer>(true)->SetPropertyBlock(tint);
  Run(0.6);  // inside the reef by now
  ASSERT_EQ(reefEar->heard, std::vector<std::string>{"enter Cannonball"});
  ASSERT_GT(shot->routineSteps, 0);
  EXPECT_FALSE(ball->GetComponentInChildren<ParticleSystem>()->isStopped());
  // Set up to mislead the next life: a push waiting for the next step, a switched-off collider and
  // a kinematic body.
  rb->AddForce(Vec3(0, 0, 500), ForceMode::Impulse);
  ball->GetComponent<SphereCollider>()->SetEnabled(false);
  rb->isKinematic = true;
  const int stepsBefore = shot->routineSteps;

  ball->Dispose();
  EXPECT_TRUE(ball->insidePool);
  EXPECT_EQ(shot->returned, 1);
  EXPECT_FALSE(firstLife);
  ASSERT_TRUE(handle);  // documented: the copy lives on in its pool
  EXPECT_EQ(handle.Get(), ball);
  Snapshot::Of(*ball).ExpectSame(asMade);
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);

  Run(3.0);  // past the delayed call's due time and the tween's end
  EXPECT_EQ(shot->routineSteps, stepsBefore);
  EXPECT_EQ(shot->fizzes, 0);
  EXPECT_EQ(reefEar->heard, std::vector<std::string>{"enter Cannonball"}) << "no exit from the old place";
  Snapshot::Of(*ball).ExpectSame(asMade);

  // The next life starts far from the reef, at rest, and only the physics of its own place acts on it.
  ASSERT_EQ(pm->Request(recipe, Vec3(-20, 1, 0), Quat(1, 0, 0, 0)), ball);
  EXPECT_EQ(pool->copiesMade(), 1);
  EXPECT_EQ(shot->taken, 2);
  EXPECT_FALSE(firstLife) << "a ticket of the last life stays void in the next";
  EXPECT_TRUE(PoolTicket(ball));
  EXPECT_EQ(ball->transform().parent(), pool->poolableParent.Get());
  EXPECT_EQ(rb->velocity(), Vec3(0));
  EXPECT_FALSE(rb->isKinematic);
  EXPECT_TRUE(ball->GetComponent<SphereCollider>()->enabled());
  EXPECT_TRUE(ball->transform().Find("Glow")->gameObject().activeInHierarchy());
  EXPECT_EQ(ball->transform().localScale(), Vec3(1));
  shot->contacts.clear();
  Run(0.5);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_NEAR(ball->transform().position().x, -20.0f, 1e-4f);
  EXPECT_NEAR(ball->transform().position().z, 0.0f, 1e-4f) << "the push of the last life was dropped";
  EXPECT_LT(ball->transform().position().y, 1.0f) << "a dynamic body again, falling";
  EXPECT_EQ(ball->transform().localScale(), Vec3(1)) << "no tween step";
  EXPECT_EQ(shot->routineSteps, stepsBefore);
  EXPECT_EQ(shot->fizzes, 0);
  EXPECT_TRUE(shot->contacts.empty());
  EXPECT_EQ(reefEar->heard, std::vector<std::string>{"enter Cannonball"});
  EXPECT_TRUE(hullEar->heard.empty());

  // And it is a working shot: fired at the hull, it hits it.
  shot->Fire(Vec3(-20, 0, 0));
  rb->useGravity = false;
  Run(1.0);
  EXPECT_EQ(hullEar->heard, std::vector<std::string>{"hit Cannonball"});
}

// A lifetime counts from each hand-out: a copy given back early and taken again gets a full one,
// and the timer of the earlier life never fires.
TEST_F(PoolReuseTest, ACopyReturnsItselfAfterItsLifetimeOfGameTime) {
  PoolingManager* pm = MakeManager(MakeCannonball(), 1, Pool::PoolType::Dynamic, 4096, 0.5f);
  int returns = 0;
  StandardPoolable* ball = pm->Request(recipe);
  ball->PoolReturnEvent.Add([&returns](StandardPoolable&) { ++returns; });
  Run(0.5 - 2 * kDt);
  EXPECT_EQ(returns, 0);
  EXPECT_FALSE(ball->insidePool);
  Run(3 * kDt);
  EXPECT_EQ(returns, 1);
  EXPECT_TRUE(ball->insidePool);

  ASSERT_EQ(pm->Request(recipe), ball);
  Run(0.25);
  ball->Dispose();
  ASSERT_EQ(pm->Request(recipe), ball);
  Run(0.5 - 2 * kDt);  // the first timer of this round would have fired by now
  EXPECT_EQ(returns, 2);
  EXPECT_FALSE(ball->insidePool);
  Run(3 * kDt);
  EXPECT_EQ(returns, 3);

  // A static pool hands a copy out again without taking it back: the new life's timer replaces the old.
  pm->GetPool(recipe)->poolType = Pool::PoolType::Static;
  ASSERT_EQ(pm->Request(recipe), ball);
  Run(0.25);
  ASSERT_EQ(pm->Request(recipe), ball) << "the only copy, handed out again";
  Run(0.5 - 2 * kDt);
  EXPECT_EQ(returns, 3) << "the first life's timer never fires";
  Run(3 * kDt);
  EXPECT_EQ(returns, 4);

  // Game time: at half speed the same lifetime takes twice as long.
  e.time().timeScale = 0.5f;
  ASSERT_EQ(pm->Request(recipe), ball);
  Run(1.0 - 4 * kDt);
  EXPECT_FALSE(ball->insidePool);
  Run(6 * kDt);
  EXPECT_TRUE(ball->insidePool);
}

// At its cap a dynamic pool makes nothing more: the oldest copy out comes back (reset, its return
// told) and goes out again, and the log says so once, however often it happens.
TEST_F(PoolReuseTest, ADynamicPoolAtItsCapReusesItsOldestCopyAndSaysSoOnce) {
  PoolingManager* pm = MakeManager(MakeCannonball(), 1, Pool::PoolType::Dynamic, 2);
  Pool* pool = pm->GetPool(recipe);
  LogCapture cap;
  StandardPoolable* a = pm->Request(recipe);
  StandardPoolable* b = pm->Request(recipe);
  ASSERT_NE(a, b);
  int aReturns = 0;
  a->PoolReturnEvent.Add([&aReturns](StandardPoolable&) { ++aReturns; });
  a->GetComponent<Rigidbody>()->SetVelocity(Vec3(3, 0, 0));
  const PoolTicket aFirst(a);

  EXPECT_EQ(pm->Request(recipe), a);
  EXPECT_EQ(aReturns, 1);
  EXPECT_FALSE(aFirst);
  EXPECT_EQ(a->GetComponent<Rigidbody>()->velocity(), Vec3(0));
  EXPECT_EQ(pm->Request(recipe), b);
  EXPECT_EQ(pm->Request(recipe), a);
  EXPECT_EQ(pool->copiesMade(), 2);
  EXPECT_EQ(pool->poolableParent->childCount(), 2);
  EXPECT_EQ(pool->actives.size(), 2u);
#ifndef BROADSIDE_SILENT_LOGGER
  EXPECT_EQ(cap.Count("Pool 'Cannonball_Parent' reached its cap of 2 copies"), 1);
#endif
}

// Copies are made when the pool is built at load; frames that hand them out and take them back in
// any order make none, and asking for more up front never passes the cap.
TEST_F(PoolReuseTest, PrewarmedCopiesAreMadeAtLoadAndFramesMakeNone) {
  PoolingManager* pm = MakeManager(MakeCannonball(), 8, Pool::PoolType::Dynamic, 12);
  Pool* pool = pm->GetPool(recipe);
  EXPECT_EQ(pool->copiesMade(), 8);
  EXPECT_EQ(pool->queue.size(), 8u);
  e.Step(kDt);
  const size_t objects = e.ObjectCount();

  std::vector<StandardPoolable*> out;
  for (int frame = 0; frame < 120; ++frame) {
    // Up to eight out at once; the one given back is sometimes the oldest, sometimes the newest.
    while (out.size() < 8) out.push_back(pm->Request(recipe));
    const size_t i = frame % 3 == 0 ? out.size() - 1 : static_cast<size_t>(frame) % out.size();
    out[i]->Dispose();
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    e.Step(kDt);
  }
  EXPECT_EQ(e.ObjectCount(), objects);
  EXPECT_EQ(pool->copiesMade(), 8);
  EXPECT_EQ(pool->actives.size(), out.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_FALSE(pool->actives[i]->insidePool);

  pool->Prewarm(100);
  EXPECT_EQ(pool->copiesMade(), 12);
  EXPECT_EQ(pool->queue.size() + pool->actives.size(), 12u);
}

}  // namespace
