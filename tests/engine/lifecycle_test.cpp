// Lifecycle order, activation, destruction and instantiation on small fixture scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Where probes write. It is a plain global because the engine's load and copy paths create
// components without a way to hand them the test's journal. While it is null, Note drops the
// entry.
std::vector<std::string>* g_journal = nullptr;
void Note(const std::string& s) {
  if (g_journal) g_journal->push_back(s);
}

// Writes every handler call into the journal as "<object>.<Handler>".
class Probe : public Component {
  ENGINE_COMPONENT(Probe)
 public:
  std::string tag;
  // Update is counted and not journaled, so the expected journals list only the lifecycle
  // handlers, however many frames a test runs.
  int updates = 0;
  // Optional hooks, empty by default, through which a test runs its own code inside a handler.
  // Each runs after the handler's journal entry or count, so whatever the hook causes appears
  // after it.
  std::function<void(Probe&)> onAwake, onStart, onUpdate, onDestroy;
  void Fields(FieldVisitor& v) override { v("tag", tag); }
  // The tag wins over the object's name, and it is read at each call, so changing it renames only
  // later entries.
  std::string Id() const { return (tag.empty() ? name() : tag); }
  void Awake() override {
    Note(Id() + ".Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Note(Id() + ".OnEnable"); }
  void Start() override {
    Note(Id() + ".Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    ++updates;
    if (onUpdate) onUpdate(*this);
  }
  void OnDisable() override { Note(Id() + ".OnDisable"); }
  void OnDestroy() override {
    Note(Id() + ".OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
};

// A component that does not override Update: it must never be visited per frame.
class Quiet : public Component {
  // Shares an object with a Probe in the update test, where the Probe's count shows that this
  // component does not disturb its neighbour.
  ENGINE_COMPONENT(Quiet)
};

// Holds each kind of reference that a copy has to deal with: to an object and a component inside
// the template, to an object outside it, and a list that mixes both. The plain number checks that
// ordinary values come along too.
class LinkHolder : public Component {
  ENGINE_COMPONENT(LinkHolder)
 public:
  Ref<GameObject> inside;
  Ref<Probe> probe;
  Ref<GameObject> outside;
  std::vector<Ref<Transform>> list;
  int number = 0;
  void Fields(FieldVisitor& v) override {
    v("inside", inside);
    v("probe", probe);
    v("outside", outside);
    v("list", list);
    v("number", number);
  }
};

// Leaves the scene in its Awake, as persistent managers do.
class Mover : public Component {
  ENGINE_COMPONENT(Mover)
 public:
  void Awake() override { SceneManager::DontDestroyOnLoad(&gameObject()); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_journal = &journal; }
  // Needed before the fixture goes away. Members are destroyed in reverse order, so journal dies
  // before engine, and a handler that ran while the engine shuts down would otherwise write into a
  // dead vector.
  void TearDown() override { g_journal = nullptr; }
  Engine engine;
  std::vector<std::string> journal;
  // Exact in binary, so 32 steps make exactly 0.5 s; the delayed destroy test depends on that.
  static constexpr double kDt = 1.0 / 64.0;
};

// Builds a scene through the scene list so the load path is the real one.
void UseScene(Engine& e, std::function<bool(Scene&)> build) {
  // The list is replaced by this one scene, so its index is 0. A failed ASSERT_TRUE here leaves
  // only this helper, and the calling test goes on.
  e.SetSceneList({SceneInfo{"fixture", std::move(build)}});
  ASSERT_TRUE(e.LoadSceneNow(0));
}

}  // namespace

// The walk goes parent before child, and each object gets Awake and OnEnable together before the
// next one is touched. The journal is compared once before any step, to show that no Start runs
// during the load, and again after the first frame.
TEST_F(LifecycleTest, SceneLoadAwakesAndEnablesEverythingBeforeAnyStart) {
  UseScene(engine, [](Scene&) {
    auto* a = GameObject::Create("A");
    a->AddComponent<Probe>();
    auto* b = GameObject::Create("B", &a->transform());
    b->AddComponent<Probe>();
    return true;
  });
  EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
  engine.Step(kDt);
  EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start",
                                               "B.Start"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnFirstActivationAndStartsAfterwards) {
  Ref<GameObject> late;
  UseScene(engine, [&](Scene&) {
    auto* g = GameObject::Create("Late");
    g->AddComponent<Probe>();
    // Switched off while the scene is still being built, before the load wakes anything, so even
    // Awake is held back until the first activation.
    g->SetActive(false);
    late = g;
    return true;
  });
  engine.Run(3, kDt);
  EXPECT_TRUE(journal.empty());
  late->SetActive(true);
  // Awake and OnEnable run inside SetActive itself, while Start waits for the next frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"Late.Awake", "Late.OnEnable"}));
  Probe* p = late->GetComponent<Probe>();
  EXPECT_FALSE(p->started());
  engine.Step(kDt);
  EXPECT_TRUE(p->started());
  EXPECT_EQ(p->updates, 1) << "Start runs before the first Update of the same frame";
}

TEST_F(LifecycleTest, StartSeesFieldsSetRightAfterActivation) {
  auto* g = GameObject::Create("G");
  // The object is inactive when the probe is added, which holds back its creation handlers and
  // leaves time to set the onStart hook first.
  g->SetActive(false);
  auto* p = g->AddComponent<Probe>();
  std::string seen;
  p->onStart = [&](Probe& self) { seen = self.tag; };
  g->SetActive(true);
  // Set after Awake and OnEnable have already run. Start sees it only because it is put off until
  // the step.
  p->tag = "set-after-activation";
  engine.Step(kDt);
  EXPECT_EQ(seen, "set-after-activation");
}

// The two objects are not related in the hierarchy; only the hook links them. SetActive on the
// child returns after the child's Awake and OnEnable are done, so both stand between "before" and
// "after". The parent's own OnEnable comes last, since its Awake must finish first.
TEST_F(LifecycleTest, ComponentActivatedInsideAnotherAwakeIsCreatedInsideThatCall) {
  auto* child = GameObject::Create("Child");
  child->SetActive(false);
  child->AddComponent<Probe>();
  auto* parent = GameObject::Create("Parent");
  parent->SetActive(false);
  auto* p = parent->AddComponent<Probe>();
  p->onAwake = [child](Probe&) {
    Note("before");
    child->SetActive(true);
    Note("after");
  };
  parent->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"Parent.Awake", "before", "Child.Awake", "Child.OnEnable", "after",
                                               "Parent.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingAnAncestorDisablesEveryDescendant) {
  auto* root = GameObject::Create("Root");
  auto* mid = GameObject::Create("Mid", &root->transform());
  auto* leaf = GameObject::Create("Leaf", &mid->transform());
  auto* off = GameObject::Create("Off", &mid->transform());
  for (auto* g : {root, mid, leaf, off}) g->AddComponent<Probe>();
  // The probe on Off is disabled by itself, not through its object. It must stay silent both when
  // the root goes off and when it comes back, so a component's own switch survives changes further
  // up.
  off->GetComponent<Probe>()->SetEnabled(false);
  engine.Step(kDt);
  journal.clear();
  root->SetActive(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"Root.OnDisable", "Mid.OnDisable", "Leaf.OnDisable"}));
  EXPECT_FALSE(leaf->activeInHierarchy());
  // Leaf's own flag is untouched; only the state worked out from its ancestors changed. That is
  // why switching the root on again is enough to bring Leaf back.
  EXPECT_TRUE(leaf->activeSelf());
  int before = leaf->GetComponent<Probe>()->updates;
  engine.Step(kDt);
  EXPECT_EQ(leaf->GetComponent<Probe>()->updates, before) << "no Update while inactive";
  journal.clear();
  root->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"Root.OnEnable", "Mid.OnEnable", "Leaf.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndIdempotent) {
  auto* g = GameObject::Create("Doomed");
  auto* child = GameObject::Create("Kid", &g->transform());
  g->AddComponent<Probe>();
  child->AddComponent<Probe>();
  Ref<GameObject> ref(g);
  // A handle to a component on the child, to check that handles deep inside a destroyed tree
  // become null as well.
  Ref<Probe> kid(child->GetComponent<Probe>());
  engine.Step(kDt);
  journal.clear();
  Destroy(g);
  // The second call must add nothing: the journal below has each handler once.
  Destroy(g);
  EXPECT_TRUE(ref) << "still alive until the end of the frame";
  EXPECT_TRUE(g->IsDestroying());
  engine.Step(kDt);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(kid);
  // The whole tree is disabled, parent first, before any part of it is destroyed, so OnDestroy
  // runs when every component in the tree is already off.
  EXPECT_EQ(journal, (std::vector<std::string>{"Doomed.OnDisable", "Kid.OnDisable", "Doomed.OnDestroy",
                                               "Kid.OnDestroy"}));
}

// 31 steps make 0.484375 s, which is too early. The 32nd reaches 0.5 s, and reaching the delay
// exactly is enough.
TEST_F(LifecycleTest, DestroyWithDelayWaitsForGameTime) {
  auto* g = GameObject::Create("Timed");
  Ref<GameObject> ref(g);
  Destroy(g, 0.5f);
  engine.Run(31, kDt);  // 31/64 s < 0.5 s
  EXPECT_TRUE(ref);
  engine.Step(kDt);  // exactly 0.5 s
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyDuringUpdateLetsTheFrameFinishAndThenRemoves) {
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B");
  auto* pa = a->AddComponent<Probe>();
  auto* pb = b->AddComponent<Probe>();
  Ref<Probe> rb(pb);
  // B is destroyed from inside A's Update, while the update phase is running. The removal must
  // wait for the end of that frame, and the handle is null once Step returns.
  pa->onUpdate = [b](Probe&) { Destroy(b); };
  engine.Step(kDt);
  EXPECT_FALSE(rb);
  EXPECT_EQ(pa->updates, 1);
}

TEST_F(LifecycleTest, ComponentsWithoutUpdateAreDroppedFromThePhase) {
  auto* g = GameObject::Create("G");
  // Added before the Probe, so it comes first. Dropping it from the phase must not make the walk
  // pass over the component behind it: three frames have to give three updates.
  g->AddComponent<Quiet>();
  auto* p = g->AddComponent<Probe>();
  engine.Run(3, kDt);
  EXPECT_EQ(p->updates, 3);
}

TEST_F(LifecycleTest, UpdateOrderIsCreationOrderAlsoAfterReenabling) {
  std::vector<std::string> order;
  std::vector<Probe*> probes;
  for (const char* n : {"1", "2", "3"}) {
    auto* p = GameObject::Create(n)->AddComponent<Probe>();
    p->onUpdate = [&order](Probe& self) { order.push_back(self.name()); };
    probes.push_back(p);
  }
  engine.Step(kDt);
  probes[0]->SetEnabled(false);
  // Enabling again puts the probe back in its old place by creation order. If it were simply
  // appended, the order would be 2, 3, 1.
  probes[0]->SetEnabled(true);
  order.clear();
  engine.Step(kDt);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
}

// One frame destroying a few hundred objects: whole trees (roots), subtrees under surviving parents
// and lone leaves, queued out of creation order. Each destroyed tree is disabled before it is
// destroyed, every handle to it is null afterwards, and the survivors keep their places among the
// roots and siblings and their update order.
TEST_F(LifecycleTest, DestroyingManyObjectsInOneFrameKeepsTheOrderOfEverything) {
  constexpr int kRoots = 60;
  std::vector<GameObject*> roots;
  std::vector<std::vector<GameObject*>> mids(kRoots);
  std::vector<std::string> updates;
  std::vector<Ref<GameObject>> handles;
  std::vector<Ref<Probe>> probeHandles;
  std::vector<std::string> created;  // every object, in creation (and so update) order
  // Each call adds one entry to handles, probeHandles and created, so the same index means the
  // same object in all three.
  auto make = [&](const std::string& name, Transform* parent) {
    GameObject* g = GameObject::Create(name, parent);
    g->AddComponent<Probe>()->onUpdate = [&updates](Probe& self) { updates.push_back(self.name()); };
    handles.emplace_back(g);
    probeHandles.emplace_back(g->GetComponent<Probe>());
    created.push_back(name);
    return g;
  };
  for (int r = 0; r < kRoots; ++r) {
    const std::string rn = "R" + std::to_string(r);
    roots.push_back(make(rn, nullptr));
    for (int m = 0; m < 3; ++m) {
      const std::string mn = rn + "M" + std::to_string(m);
      mids[static_cast<size_t>(r)].push_back(make(mn, &roots.back()->transform()));
      // One leaf under each middle object. A root's tree is 1 + 3 + 3 = 7 objects, 420 in all,
      // made parent first.
      make(mn + "L", &mids[static_cast<size_t>(r)].back()->transform());
    }
  }
  ASSERT_EQ(engine.ObjectCount(), static_cast<size_t>(kRoots * 7));
  engine.Step(kDt);

  // Doomed: every root that is 0 mod 3, from the back (whole trees), the middle child of every root that is
  // 1 mod 3 (with its leaf), and the leaf under the first child of every root that is 2 mod 3.
  std::vector<GameObject*> doomed;
  // Runs 57, 54, down to 0: 20 whole trees with 140 objects. The two loops after it add 20 pairs
  // of a middle object and its leaf, and 20 single leaves, so 200 objects go and 220 stay.
  for (int r = kRoots - 3; r >= 0; r -= 3) doomed.push_back(roots[static_cast<size_t>(r)]);
  for (int r = 1; r < kRoots; r += 3) doomed.push_back(mids[static_cast<size_t>(r)][1]);
  for (int r = 2; r < kRoots; r += 3)
    doomed.push_back(&mids[static_cast<size_t>(r)][0]->transform().GetChild(0)->gameObject());
  std::vector<std::string> expected;
  // Lists a tree parent first. Two levels below the top are enough, because no tree here is deeper
  // than root, middle and leaf.
  auto names = [](GameObject* top) {
    std::vector<std::string> out{top->name};
    for (Transform* m : top->transform().children()) {
      out.push_back(m->gameObject().name);
      for (Transform* l : m->children()) out.push_back(l->gameObject().name);
    }
    return out;
  };
  std::vector<std::string> gone;
  for (GameObject* g : doomed) {
    // The names are taken now, because the doomed pointers may not be used after the step that
    // removes them.
    std::vector<std::string> tree = names(g);
    for (const std::string& n : tree) expected.push_back(n + ".OnDisable");
    // Disable and destroy are complete for one tree before the next tree in the queue begins; it
    // is not one round of disables over all trees followed by one of destroys.
    for (const std::string& n : tree) expected.push_back(n + ".OnDestroy");
    gone.insert(gone.end(), tree.begin(), tree.end());
  }
  for (GameObject* g : doomed) Destroy(g);
  // Cleared after the Destroy calls, so the comparison below holds only if those calls leave the
  // handlers to the step.
  journal.clear();
  updates.clear();
  engine.Step(kDt);
  EXPECT_EQ(journal, expected);

  auto isGone = [&gone](const std::string& n) {
    return std::find(gone.begin(), gone.end(), n) != gone.end();
  };
  std::vector<std::string> survivors;
  for (size_t i = 0; i < created.size(); ++i) {
    // The handle must be null exactly for the destroyed objects: a survivor that lost its handle
    // fails just as a destroyed object that kept one.
    EXPECT_EQ(static_cast<bool>(handles[i]), !isGone(created[i])) << created[i];
    EXPECT_EQ(static_cast<bool>(probeHandles[i]), !isGone(created[i])) << created[i];
    if (!isGone(created[i])) survivors.push_back(created[i]);
  }
  EXPECT_EQ(engine.ObjectCount(), survivors.size());

  // Roots and siblings keep their order; a root's sibling index is its place among the roots.
  std::vector<std::string> rootNames, expectedRoots;
  const std::vector<GameObject*>& left = engine.ActiveScene().GetRootGameObjects();
  for (size_t i = 0; i < left.size(); ++i) {
    rootNames.push_back(left[i]->name);
    // The index must follow the closed-up list. R1 is the first root left, so its index drops from
    // 1 to 0.
    EXPECT_EQ(left[i]->transform().GetSiblingIndex(), static_cast<int>(i));
  }
  for (int r = 0; r < kRoots; ++r)
    if (r % 3 != 0) expectedRoots.push_back("R" + std::to_string(r));
  EXPECT_EQ(rootNames, expectedRoots);
  // 40 of the 60 roots remain, those whose number is not divisible by 3.
  EXPECT_EQ(engine.ActiveScene().rootCount(), static_cast<int>(expectedRoots.size()));
  std::vector<std::string> inTrees;
  for (GameObject* r : left) {
    std::vector<std::string> tree = names(r);
    inTrees.insert(inTrees.end(), tree.begin(), tree.end());
  }
  std::vector<std::string> survivorsInTreeOrder;
  for (const std::string& n : created)
    if (!isGone(n)) survivorsInTreeOrder.push_back(n);
  EXPECT_EQ(inTrees, survivorsInTreeOrder) << "built depth first, so tree order is creation order";

  // The next frame updates exactly the survivors in creation order, and an object made after the
  // destroys updates in its first frame, last.
  make("Late", nullptr);
  survivors.push_back("Late");
  // Drops the updates of the frame that did the destroying, so only the following frame is
  // compared.
  updates.clear();
  engine.Step(kDt);
  EXPECT_EQ(updates, survivors);
  EXPECT_EQ(engine.ActiveScene().GetRootGameObjects().back()->name, "Late");
}

TEST_F(LifecycleTest, InstantiateCopiesFieldsAndRemapsReferencesIntoTheCopy) {
  auto* tmpl = GameObject::Create("Template");
  auto* inner = GameObject::Create("Inner", &tmpl->transform());
  auto* outside = GameObject::Create("Outside");
  inner->AddComponent<Probe>()->tag = "inner-probe";
  auto* holder = tmpl->AddComponent<LinkHolder>();
  holder->inside = inner;
  holder->probe = inner->GetComponent<Probe>();
  holder->outside = outside;
  // One entry points into the template and one outside it, so each element has to be decided by
  // itself: the first is redirected to the copy, the second is kept.
  holder->list = {Ref<Transform>(&inner->transform()), Ref<Transform>(&outside->transform())};
  holder->number = 7;
  inner->transform().SetLocalPosition({1, 2, 3});
  // Drops the entries of the template's own probe, so that only handlers of the copy remain.
  journal.clear();

  GameObject* copy = Instantiate(*tmpl);
  auto* h = copy->GetComponent<LinkHolder>();
  ASSERT_NE(h, nullptr);
  // Find may return null, and the condition keeps that from being dereferenced, so the assertion
  // on the next line can report it.
  GameObject* copiedInner = copy->transform().Find("Inner") ? &copy->transform().Find("Inner")->gameObject() : nullptr;
  ASSERT_NE(copiedInner, nullptr);
  EXPECT_EQ(h->inside.Get(), copiedInner);
  EXPECT_EQ(h->probe.Get(), copiedInner->GetComponent<Probe>());
  EXPECT_EQ(h->probe->tag, "inner-probe");
  EXPECT_EQ(h->outside.Get(), outside) << "references outside the template are kept";
  ASSERT_EQ(h->list.size(), 2u);
  EXPECT_EQ(h->list[0].Get(), &copiedInner->transform());
  EXPECT_EQ(h->list[1].Get(), &outside->transform());
  EXPECT_EQ(h->number, 7);
  EXPECT_EQ(copiedInner->transform().localPosition(), Vec3(1, 2, 3));
  // The entries carry the tag and not the name "Inner", which shows that the fields are copied
  // before Awake runs.
  EXPECT_EQ(journal, (std::vector<std::string>{"inner-probe.Awake", "inner-probe.OnEnable"}))
      << "creation handlers of the copy run inside the call";
}

TEST_F(LifecycleTest, TemplatesAreNeverAwokenButTheirCopiesAre) {
  GameObject* tmpl = engine.CreateTemplate("Prefab");
  tmpl->AddComponent<Probe>();
  // Switching a template on changes nothing in the hierarchy: it stays inactive and its probe
  // silent. The copy is active at once and keeps the name "Prefab".
  tmpl->SetActive(true);
  EXPECT_FALSE(tmpl->activeInHierarchy());
  EXPECT_TRUE(journal.empty());
  GameObject* copy = Instantiate(*tmpl);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(journal, (std::vector<std::string>{"Prefab.Awake", "Prefab.OnEnable"}));
}

TEST_F(LifecycleTest, SceneLoadDestroysTheOldSceneButKeepsPersistentObjects) {
  Ref<GameObject> keeper, local;
  engine.SetSceneList({SceneInfo{"one",
                                 [&](Scene&) {
                                   auto* k = GameObject::Create("Keeper");
                                   k->AddComponent<Probe>();
                                   keeper = k;
                                   local = GameObject::Create("Local");
                                   return true;
                                 }},
                       SceneInfo{"two", [](Scene&) {
                                   GameObject::Create("Fresh");
                                   return true;
                                 }}});
  ASSERT_TRUE(engine.LoadSceneNow(0));
  // Called after the load, on an object that is already awake. From here on the object no longer
  // goes away with the scene.
  SceneManager::DontDestroyOnLoad(keeper.Get());
  engine.Step(kDt);
  // Unlike LoadSceneNow, this only asks for the load. The old scene lives on until the end of the
  // next step.
  SceneManager::LoadScene(1);
  EXPECT_TRUE(local) << "the load waits for the end of the frame";
  engine.Step(kDt);
  EXPECT_FALSE(local);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(engine.ActiveScene().name(), "two");
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 1);
}

TEST_F(LifecycleTest, AFailedSceneBuildLeavesTheCurrentSceneInPlace) {
  Ref<GameObject> survivor;
  engine.SetSceneList({SceneInfo{"good",
                                 [&](Scene&) {
                                   survivor = GameObject::Create("Survivor");
                                   return true;
                                 }},
                       SceneInfo{"bad", [](Scene&) {
                                   GameObject::Create("HalfBuilt")->AddComponent<Probe>();
                                   // Returning false makes the load fail after an object with a
                                   // Probe has already been built. Handlers wait until a build has
                                   // succeeded, so that probe never writes to the journal.
                                   return false;
                                 }}});
  ASSERT_TRUE(engine.LoadSceneNow(0));
  LogCapture cap;
  EXPECT_FALSE(engine.LoadSceneNow(1));
  EXPECT_TRUE(survivor);
  EXPECT_EQ(engine.ActiveScene().name(), "good");
  EXPECT_EQ(cap.Count("failed to load"), 1);
  EXPECT_TRUE(journal.empty()) << "nothing of the bad scene was awoken";
  // The list has two scenes, so index 7 is out of range and must be refused with false.
  EXPECT_FALSE(engine.LoadSceneNow(7));
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPoseAndFollowsTheNewParentsActivity) {
  auto* a = GameObject::Create("A");
  a->transform().SetPosition({10, 0, 0});
  a->transform().SetRotation(Euler(0, 90, 0));
  auto* b = GameObject::Create("B");
  b->transform().SetPosition({0, 0, 5});
  b->transform().SetParent(&a->transform());
  // Seen from A, B lies at (-10, 0, 5) and A is turned by 90 degrees, so B's local pose has to
  // change for its world position to stay. The tolerance covers the float error of the rotation.
  EXPECT_NEAR(glm::distance(b->transform().position(), Vec3(0, 0, 5)), 0.0f, 1e-4f);
  auto* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  b->AddComponent<Probe>();
  journal.clear();
  // B's own flag stays on. It turns inactive only through its new parent, which must run OnDisable
  // just as switching it off would.
  b->transform().SetParent(&hidden->transform());
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_EQ(journal, (std::vector<std::string>{"B.OnDisable"}));
}

TEST_F(LifecycleTest, RootsMovedOutDuringTheLoadStillGetCreated) {
  // A persistent manager leaves the scene's root list in its Awake; the roots after it must not be skipped.
  UseScene(engine, [](Scene&) {
    GameObject::Create("First")->AddComponent<Mover>();
    GameObject::Create("Second")->AddComponent<Mover>();
    GameObject::Create("Third")->AddComponent<Probe>();
    return true;
  });
  // Mover writes nothing to the journal, so only Third shows up, and exactly once: it is neither
  // missed nor created twice while the root list shrinks during the walk.
  EXPECT_EQ(journal, (std::vector<std::string>{"Third.Awake", "Third.OnEnable"}));
}

TEST_F(LifecycleTest, ChildReparentedOutDuringActivationDoesNotSkipItsSibling) {
  auto* parent = GameObject::Create("Parent");
  parent->SetActive(false);
  auto* a = GameObject::Create("A", &parent->transform());
  auto* b = GameObject::Create("B", &parent->transform());
  // A takes itself out of the parent's child list in the middle of the walk. B slides from index 1
  // to 0, so a walk that simply moved on to index 1 would miss it. A still gets its OnEnable,
  // because as a root it is active.
  a->AddComponent<Probe>()->onAwake = [](Probe& self) { self.transform().SetParent(nullptr); };
  b->AddComponent<Probe>();
  parent->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
}
