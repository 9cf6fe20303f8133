// Object pools: building, handing out, static recycling, dynamic growth, taking back,
// disposal, and a persistent manager that empties its pools before every stage change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/core/GameManager.h"
#include "game/util/ParticlePoolable.h"
#include "game/util/Pool.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

using namespace engine;
using game::GameManager;
using game::ParticlePoolable;
using game::Pool;
using game::PoolingManager;
using game::PoolRecipe;
using game::StandardPoolable;

namespace {

// One sixty-fourth is exact in binary, so repeated steps add up without rounding: 64 steps make
// one second and 80 make 1.25.
constexpr double kDt = 1.0 / 64.0;

// A component some templates carry and others do not.
class Marker : public Component {
  ENGINE_COMPONENT(Marker)
};

// Binds an in-memory store for the test's life; declared before the engine so it outlives it.
struct BoundStore {
  MemoryStore store;
  // The member is built before this body runs and destroyed after the destructor body, so Prefs is
  // unbound while the store still exists.
  BoundStore() { Prefs::Bind(&store); }
  ~BoundStore() { Prefs::Bind(nullptr); }
};

// Counts how often each copy leaves and returns.
struct EventTally {
  std::vector<const StandardPoolable*> leaves, returns;
  // Both handlers keep this tally's address, so it must stay where it is, and stay alive, for as
  // long as a watched copy can raise an event. Pointers are stored for comparison and are not
  // followed.
  void Watch(StandardPoolable& p) {
    p.PoolLeaveEvent.Add([this](StandardPoolable& s) { leaves.push_back(&s); });
    p.PoolReturnEvent.Add([this](StandardPoolable& s) { returns.push_back(&s); });
  }
  int Leaves(const StandardPoolable* p) const {
    return static_cast<int>(std::count(leaves.begin(), leaves.end(), p));
  }
  int Returns(const StandardPoolable* p) const {
    return static_cast<int>(std::count(returns.begin(), returns.end(), p));
  }
};

class PoolTest : public ::testing::Test {
 protected:
  BoundStore prefs;
  Engine e;

  // The returned component stands for the whole template: a recipe points at it, and copies carry
  // whatever else sits on its object. That is how withMarker decides whether Request<Marker> can
  // succeed.
  StandardPoolable* MakeTemplate(const std::string& name, bool withMarker = false) {
    GameObject* t = e.CreateTemplate(name);
    if (withMarker) t->AddComponent<Marker>();
    return t->AddComponent<StandardPoolable>();
  }
  // Call this before MakeManager, because the pools are built from these values as soon as the
  // manager is switched on.
  static void Fill(PoolRecipe& r, StandardPoolable* prefab, int size, Pool::PoolType type) {
    r.poolablePrefab = prefab;
    r.startingPoolSize = size;
    r.poolType = type;
  }
  // A manager whose fields are set before its creation handler runs, as a scene load does.
  static PoolingManager* MakeManager(const std::vector<PoolRecipe*>& recipes, bool persistent = false,
                                     const std::string& name = "Pools") {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    auto* pm = go->AddComponent<PoolingManager>();
    pm->persistent = persistent;
    for (PoolRecipe* r : recipes) pm->poolRecipes.emplace_back(r);
    // Switching the object on runs the creation handler right here, so GetPool works when this
    // returns, without stepping the engine.
    go->SetActive(true);
    return pm;
  }
  // Keeps the order of the active list, so a test can check hand-out order and membership in one
  // comparison.
  static std::vector<StandardPoolable*> Actives(const Pool& pool) {
    std::vector<StandardPoolable*> out;
    for (const auto& r : pool.actives) out.push_back(r.Get());
    return out;
  }
};

TEST_F(PoolTest, BuildsStartingCopiesIdleInsideANamedContainer) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 3, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&recipe});
  Pool* pool = pm->GetPool(recipe);
  ASSERT_NE(pool, nullptr);

  Transform* container = pool->poolableParent.Get();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->name(), "Spark_Parent");
  EXPECT_EQ(container->parent(), &pm->transform());
  ASSERT_EQ(container->childCount(), 3);
  EXPECT_EQ(pool->queue.size(), 3u);
  EXPECT_TRUE(pool->actives.empty());
  // Child i of the container must also be entry i of the queue, which shows that copies start
  // waiting in the order they were built.
  for (int i = 0; i < 3; ++i) {
    auto* p = container->GetChild(i)->gameObject().GetComponent<StandardPoolable>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool->queue[static_cast<size_t>(i)].Get(), p);
    EXPECT_TRUE(p->insidePool);
    EXPECT_EQ(p->pool, pool);
    EXPECT_EQ(p->poolParent.Get(), container);
    EXPECT_FALSE(p->gameObject().activeSelf());
  }
}

TEST_F(PoolTest, RequestHandsOutTheLongestWaitingCopyActiveAndRaisesLeave) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 2, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&recipe});
  Pool* pool = pm->GetPool(recipe);
  // Noted before the request, since the queue's front entry is a different copy afterwards.
  StandardPoolable* first = pool->queue[0].Get();
  EventTally tally;
  tally.Watch(*first);

  StandardPoolable* got = pm->Request(recipe);
  EXPECT_EQ(got, first);
  EXPECT_FALSE(got->insidePool);
  EXPECT_TRUE(got->gameObject().activeInHierarchy());
  EXPECT_EQ(got->transform().parent(), pool->poolableParent.Get());  // stays until the user moves it
  EXPECT_EQ(tally.Leaves(first), 1);
  EXPECT_EQ(Actives(*pool), std::vector<StandardPoolable*>{first});
  // Two copies were built and one is out, so one active and one waiting account for both.
  EXPECT_EQ(pool->queue.size(), 1u);
}

TEST_F(PoolTest, StaticPoolOfTwoHandsOutTheOldestCopyAgainWhenEmpty) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 2, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&recipe});
  Pool* pool = pm->GetPool(recipe);
  EventTally tally;
  tally.Watch(*pool->queue[0].Get());
  tally.Watch(*pool->queue[1].Get());

  StandardPoolable* a = pm->Request(recipe);
  StandardPoolable* b = pm->Request(recipe);
  Transform* deck = &GameObject::Create("Deck")->transform();
  // Moved away so the test can tell recycling from a normal return, which would put the copy back
  // under the container.
  a->transform().SetParent(deck);
  // Capture starts after the two ordinary requests, so the count of one below belongs to the third
  // alone.
  LogCapture cap;
  StandardPoolable* c = pm->Request(recipe);

  EXPECT_EQ(c, a);
  EXPECT_EQ(tally.Leaves(a), 2);
  EXPECT_EQ(tally.Returns(a), 0);  // recycled without going back through the pool
  EXPECT_EQ(a->transform().parent(), deck);
  // After two requests the active list is {a, b}. Recycling takes a from the front and appends it,
  // giving {b, a}, so b would be the next one recycled.
  EXPECT_EQ(Actives(*pool), (std::vector<StandardPoolable*>{b, a}));
  EXPECT_TRUE(pool->queue.empty());
  // With a under the deck, b is the one child left; a newly built copy would make this two.
  EXPECT_EQ(pool->poolableParent->childCount(), 1);  // nothing new was made
#ifndef BROADSIDE_SILENT_LOGGER
  EXPECT_EQ(cap.Count("No more inactive objects inside pool with parent: Spark_Parent. Pool type: Static"),
            1);
#endif
}

TEST_F(PoolTest, StaticPoolWithoutCopiesHandsOutNothing) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 0, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&recipe});
  // A static pool does not grow, and with nothing waiting and nothing active there is no copy to
  // recycle either.
  EXPECT_EQ(pm->Request(recipe), nullptr);
  EXPECT_TRUE(pm->GetPool(recipe)->actives.empty());
}

TEST_F(PoolTest, DynamicPoolOfZeroGrowsPerRequestThenReusesOldestReturnedFirst) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Coin"), 0, Pool::PoolType::Dynamic);
  PoolingManager* pm = MakeManager({&recipe});
  Pool* pool = pm->GetPool(recipe);
  EXPECT_EQ(pool->poolableParent->childCount(), 0);

  LogCapture cap;
  StandardPoolable* c1 = pm->Request(recipe);
  StandardPoolable* c2 = pm->Request(recipe);
  StandardPoolable* c3 = pm->Request(recipe);
  // Checked as an assertion because c1 is followed below.
  ASSERT_TRUE(c1 && c2 && c3);
  EXPECT_NE(c1, c2);
  EXPECT_NE(c2, c3);
  EXPECT_NE(c1, c3);
  EXPECT_EQ(pool->poolableParent->childCount(), 3);
  EXPECT_EQ(c1->pool, pool);
  EXPECT_EQ(Actives(*pool), (std::vector<StandardPoolable*>{c1, c2, c3}));
#ifndef BROADSIDE_SILENT_LOGGER
  // One message per request, as each of the three found the queue empty and had to build a copy.
  EXPECT_EQ(cap.Count("No more inactive objects inside pool with parent: Coin_Parent. Pool type: Dynamic"),
            3);
#endif

  // Returning c3 before c1 leaves the queue as {c3, c1}. The next requests must give c3 and then
  // c1; going by build order or by latest return would give c1 first.
  c3->Dispose();
  c1->Dispose();
  EXPECT_EQ(Actives(*pool), std::vector<StandardPoolable*>{c2});
  EXPECT_EQ(pm->Request(recipe), c3);
  EXPECT_EQ(pm->Request(recipe), c1);
  // Still three children, so the last two requests reused copies and built none.
  EXPECT_EQ(pool->poolableParent->childCount(), 3);
#ifndef BROADSIDE_SILENT_LOGGER
  // The capture has run since before the first request, so an unchanged total means the two reuses
  // logged no shortage.
  EXPECT_EQ(cap.Count("No more inactive objects"), 3);
#endif
}

TEST_F(PoolTest, ReclaimingTwiceReturnsOnce) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 2, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&recipe});
  Pool* pool = pm->GetPool(recipe);
  EventTally tally;
  StandardPoolable* p = pm->Request(recipe);
  // Watched after the request, so the tally starts with the copy already out.
  tally.Watch(*p);
  // Gives the return something to undo: the parent check below would prove nothing if the copy had
  // stayed in its container.
  p->transform().SetParent(&GameObject::Create("Deck")->transform());

  pool->Reclaim(*p);
  // This call and the Dispose after it find the copy already inside. Queueing it again would show
  // as a size above two and could later hand one copy to two users.
  pool->Reclaim(*p);
  p->Dispose();

  EXPECT_EQ(tally.Returns(p), 1);
  EXPECT_TRUE(p->insidePool);
  EXPECT_FALSE(p->gameObject().activeSelf());
  EXPECT_EQ(p->transform().parent(), pool->poolableParent.Get());
  EXPECT_EQ(pool->queue.size(), 2u);
  EXPECT_TRUE(pool->actives.empty());
}

TEST_F(PoolTest, ReclaimPoolAndReclaimAllPoolsReturnEveryHandedOutCopy) {
  PoolRecipe sparks, coins;
  Fill(sparks, MakeTemplate("Spark"), 2, Pool::PoolType::Static);
  // Starts with one copy, so the second coin request grows the pool. That is why two coins are
  // waiting after the final reclaim.
  Fill(coins, MakeTemplate("Coin"), 1, Pool::PoolType::Dynamic);
  PoolingManager* pm = MakeManager({&sparks, &coins});
  pm->Request(sparks);
  pm->Request(sparks);
  pm->Request(coins);
  pm->Request(coins);

  pm->ReclaimPool(sparks);
  EXPECT_TRUE(pm->GetPool(sparks)->actives.empty());
  EXPECT_EQ(pm->GetPool(sparks)->queue.size(), 2u);
  // Reclaiming one recipe's pool must leave the other pool's copies in use.
  EXPECT_EQ(pm->GetPool(coins)->actives.size(), 2u);

  pm->ReclaimAllPools();
  EXPECT_TRUE(pm->GetPool(coins)->actives.empty());
  EXPECT_EQ(pm->GetPool(coins)->queue.size(), 2u);
}

TEST_F(PoolTest, DisposeOfAHandPlacedCopyDestroysIt) {
  GameObject* loose = GameObject::Create("LooseSpark");
  auto* p = loose->AddComponent<StandardPoolable>();
  // A raw pointer could not tell that its object has gone; the Ref tests false once it has.
  Ref<GameObject> handle(loose);
  // This copy was made without a pool, so there is nowhere to return it and disposal destroys the
  // object. The step lets the destruction finish.
  p->Dispose();
  e.Step(kDt);
  EXPECT_FALSE(handle);
}

TEST_F(PoolTest, RequestAsAMissingTypeGivesNullButTheCopyHasLeft) {
  PoolRecipe plain, marked;
  Fill(plain, MakeTemplate("Spark"), 1, Pool::PoolType::Static);
  Fill(marked, MakeTemplate("Flag", true), 1, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&plain, &marked});

  // The copy is taken out first and its component is looked up afterwards, so null here does not
  // mean that the pool handed nothing out. The caller gets no pointer, yet the single copy is
  // active and the queue is empty.
  EXPECT_EQ(pm->Request<Marker>(plain), nullptr);
  Pool* pool = pm->GetPool(plain);
  ASSERT_EQ(pool->actives.size(), 1u);
  EXPECT_TRUE(pool->actives[0]->gameObject().activeSelf());
  EXPECT_TRUE(pool->queue.empty());

  Marker* m = pm->Request<Marker>(marked);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(&m->gameObject(), &pm->GetPool(marked)->actives[0]->gameObject());
}

TEST_F(PoolTest, RequestForAnUnlistedRecipeGivesNullAndSaysWhy) {
  PoolRecipe listed, unlisted;
  Fill(listed, MakeTemplate("Spark"), 1, Pool::PoolType::Static);
  // Filled in completely, so the one thing wrong with this recipe is that the manager does not
  // list it.
  Fill(unlisted, MakeTemplate("Coin"), 1, Pool::PoolType::Dynamic);
  PoolingManager* pm = MakeManager({&listed});
  LogCapture cap;
  EXPECT_EQ(pm->Request(unlisted), nullptr);
  // Checked outside the BROADSIDE_SILENT_LOGGER guard, unlike the pool messages, so it is expected
  // in both kinds of build.
  EXPECT_EQ(cap.Count("no pool for recipe"), 1);
}

TEST_F(PoolTest, ADuplicateManagerBuildsNoPools) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 3, Pool::PoolType::Static);
  PoolingManager* first = MakeManager({&recipe}, false, "Pools");
  LogCapture cap;
  PoolingManager* dup = MakeManager({&recipe}, false, "MorePools");
  // Taken while the duplicate still exists; it stays usable for the checks below until the step
  // removes it.
  Ref<GameObject> dupObject(&dup->gameObject());

  EXPECT_EQ(PoolingManager::instance.Get(), first);
  EXPECT_TRUE(dup->IsStray());
  EXPECT_TRUE(dup->pools.empty());
  // No child means no container was made, not merely that the pool list was left empty.
  EXPECT_EQ(dup->transform().childCount(), 0);
#ifndef BROADSIDE_SILENT_LOGGER
  EXPECT_EQ(cap.Count("Duplicate singleton found for Pools. Destroying this: MorePools"), 1);
#endif
  e.Step(kDt);
  EXPECT_FALSE(dupObject);
  // Removing the duplicate must not touch the pools of the first manager, although both list the
  // same recipe.
  EXPECT_EQ(first->GetPool(recipe)->queue.size(), 3u);
}

TEST_F(PoolTest, ACopyThatOutlivesItsManagerIsDestroyedOnDispose) {
  PoolRecipe recipe;
  Fill(recipe, MakeTemplate("Spark"), 1, Pool::PoolType::Static);
  PoolingManager* pm = MakeManager({&recipe});
  StandardPoolable* p = pm->Request(recipe);
  // The container hangs below the manager, so a copy left inside would be destroyed with it. At
  // the root it outlives both.
  p->transform().SetParent(nullptr);
  Ref<StandardPoolable> handle(p);
  engine::Destroy(&pm->gameObject());
  e.Step(kDt);
  ASSERT_TRUE(handle);
  // The manager's end must clear this raw pointer, because Dispose uses it to choose between
  // returning the copy and destroying it.
  EXPECT_EQ(p->pool, nullptr);
  p->Dispose();
  e.Step(kDt);
  EXPECT_FALSE(handle);
}

TEST_F(PoolTest, AParticleCopyPlaysWhenHandedOutAndReturnsItselfWhenTheEffectEnds) {
  // Components on one object can wake in either order, so the poolable must take control of the
  // effect whether it is listed before or after it.
  for (bool effectFirst : {false, true}) {
    SCOPED_TRACE(effectFirst ? "effect listed before the poolable" : "poolable listed before the effect");
    GameObject* t = e.CreateTemplate("Burst");
    auto addEffect = [t] {
      auto* ps = t->AddComponent<ParticleSystem>();
      ps->loop = false;
      ps->duration = 1.0f;
      // The effect emits for 1 second and a particle lives 0.5, so the last one is gone by 1.5
      // seconds. The checks at 1.25 and 1.75 fall on either side of that.
      ps->startLifetime = 0.5f;
      ps->playOnAwake = true;
    };
    if (effectFirst) addEffect();
    auto* prefab = t->AddComponent<ParticlePoolable>();
    if (!effectFirst) addEffect();
    PoolRecipe recipe;
    Fill(recipe, prefab, 1, Pool::PoolType::Static);
    PoolingManager* pm = MakeManager({&recipe});
    Pool* pool = pm->GetPool(recipe);
    auto* copy = dynamic_cast<ParticlePoolable*>(pool->queue[0].Get());
    ASSERT_NE(copy, nullptr);
    ParticleSystem* ps = copy->particle.Get();
    ASSERT_NE(ps, nullptr);
    // The copy is told of the effect's end through this stop action; without it the copy would not
    // come back by itself.
    EXPECT_EQ(ps->stopAction, ParticleSystemStopAction::Callback);
    // The template asks to play on waking. The copy must have switched that off, so that being
    // handed out is what starts the effect.
    EXPECT_FALSE(ps->playOnAwake);
    EventTally tally;
    tally.Watch(*copy);

    // Two seconds is longer than the whole 1.5 second effect, so a stray play would have ended and
    // shown up as a return.
    e.RunFor(2.0, kDt);  // idle: nothing plays and nothing comes back
    EXPECT_EQ(tally.Returns(copy), 0);
    EXPECT_TRUE(copy->insidePool);

    // The second round shows that a copy which came back by itself can be handed out and played
    // again.
    for (int round = 1; round <= 2; ++round) {
      ASSERT_EQ(pm->Request(recipe), copy);
      EXPECT_TRUE(ps->isPlaying());
      e.RunFor(1.25, kDt);
      EXPECT_EQ(tally.Returns(copy), round - 1);  // particles still alive
      e.RunFor(0.5, kDt);
      EXPECT_EQ(tally.Returns(copy), round);
      EXPECT_TRUE(copy->insidePool);
      EXPECT_FALSE(copy->gameObject().activeSelf());
      EXPECT_EQ(pool->queue.size(), 1u);
    }
    // Only one manager may hold the singleton. Unless this one is gone before the next pass, that
    // pass's manager would be a duplicate and build no pools.
    engine::Destroy(&pm->gameObject());
    e.Step(kDt);
  }
}

// Three stages, each with its own GameManager and a copy of the pooling manager
// (which stands aside for the persistent one once it exists).
class PoolPersistentTest : public PoolTest {
 protected:
  // Kept in the fixture because the scene builders run at each stage load, long after SetUp has
  // returned, and still point at it.
  PoolRecipe recipe;
  void SetUp() override {
    Fill(recipe, MakeTemplate("Spark"), 2, Pool::PoolType::Static);
    std::vector<SceneInfo> scenes;
    for (int i = 0; i < 3; ++i) {
      scenes.push_back({"Stage" + std::to_string(i), [this](Scene&) {
                          GameObject::Create("GameManager")->AddComponent<GameManager>();
                          // Unlike MakeManager this does not switch the object off first: a scene
                          // load holds creation handlers back until the builder is done, so the
                          // two fields below are set in time.
                          auto* pm = GameObject::Create("Pools")->AddComponent<PoolingManager>();
                          pm->persistent = true;
                          pm->poolRecipes.emplace_back(&recipe);
                          GameObject::Create("Deck");
                          return true;
                        }});
    }
    e.SetSceneList(std::move(scenes));
  }
  // Looks in the active scene on each call, because every stage builds its own deck and an earlier
  // pointer dies with its stage.
  static Transform* Deck() {
    for (GameObject* g : SceneManager::GetActiveScene().GetRootGameObjects())
      if (g->name == "Deck") return &g->transform();
    return nullptr;
  }
};

TEST_F(PoolPersistentTest, EveryStageChangeReturnsAllCopiesFirstAndTheNextStageReusesThem) {
  ASSERT_TRUE(e.LoadSceneNow(0));
  e.Step(kDt);
  PoolingManager* pm = PoolingManager::instance.Get();
  ASSERT_NE(pm, nullptr);
  Pool* pool = pm->GetPool(recipe);
  StandardPoolable* a = pool->queue[0].Get();
  StandardPoolable* b = pool->queue[1].Get();
  EventTally tally;
  tally.Watch(*a);
  tally.Watch(*b);
  Ref<StandardPoolable> aRef(a), bRef(b);

  for (int stage = 1; stage <= 2; ++stage) {
    SCOPED_TRACE("change to stage " + std::to_string(stage));
    // Getting a first in the second round as well shows that the reclaim put the copies back in
    // the order they had gone out.
    ASSERT_EQ(pm->Request(recipe), a);
    ASSERT_EQ(pm->Request(recipe), b);
    // Moved into the stage: it would go down with the scene unless it was taken back first.
    a->transform().SetParent(Deck());

    // The return happens inside this call while the load waits for the end of the frame, so the
    // tallies are checked before any step. One return per round makes the expected count equal to
    // the stage number.
    GameManager::instance->NextStage();
    EXPECT_EQ(tally.Returns(a), stage);  // back before the load, not after it
    EXPECT_EQ(tally.Returns(b), stage);
    EXPECT_EQ(a->transform().parent(), pool->poolableParent.Get());

    e.Step(kDt);  // the load happens at the end of this frame
    e.Step(kDt);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), stage);
    ASSERT_TRUE(aRef);
    ASSERT_TRUE(bRef);
    EXPECT_EQ(PoolingManager::instance.Get(), pm);
    EXPECT_EQ(pm->GetPool(recipe), pool);
    EXPECT_EQ(pool->queue.size(), 2u);
    // Both original copies are home and no others were built beside them.
    EXPECT_EQ(pool->poolableParent->childCount(), 2);
  }
}

TEST_F(PoolPersistentTest, TheStageCopyOfTheManagerStandsAsideAndIsRemoved) {
  ASSERT_TRUE(e.LoadSceneNow(0));
  e.Step(kDt);
  PoolingManager* pm = PoolingManager::instance.Get();
  // Opened before the change so that it catches the message of the manager arriving with stage 1.
  LogCapture cap;
  GameManager::instance->NextStage();
  e.Step(kDt);
  // The stage's copy lives until the end of the next frame: it must not have moved out or built pools.
  int persistentManagers = 0;
  // Counted while the stage's copy still exists. A copy that moved itself to the persistent scene
  // before noticing the duplicate would make this two.
  for (GameObject* g : e.PersistentScene().GetRootGameObjects())
    if (g->GetComponent<PoolingManager>()) ++persistentManagers;
  EXPECT_EQ(persistentManagers, 1);
  e.Step(kDt);
#ifndef BROADSIDE_SILENT_LOGGER
  EXPECT_EQ(cap.Count("Duplicate singleton found for Pools. Destroying this: Pools"), 1);
#endif
  EXPECT_EQ(PoolingManager::instance.Get(), pm);
  int managers = 0;
  for (GameObject* g : SceneManager::GetActiveScene().GetRootGameObjects())
    if (g->GetComponent<PoolingManager>()) ++managers;
  EXPECT_EQ(managers, 0);
  // A second container here would mean the pools had been built again for the same manager.
  EXPECT_EQ(pm->transform().childCount(), 1);  // still the one container
}

}  // namespace
