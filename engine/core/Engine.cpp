/*
 * Drives the game loop and the life of its objects: creation, activation, per-frame calls,
 * cloning, scene changes and destruction. Step advances the clocks, then runs modules, component
 * handlers and routines in a fixed order, ending in EndOfFrame, where queued destroys and a
 * requested scene load are carried out. Activation state decides which components get called:
 * enabling one queues it for StartPass, which runs Start and then adds it to the per-phase lists.
 * Handlers may create, disable or destroy things at almost any point, so loops here work on
 * handles, snapshots or swapped queues. The static facades at the end forward to the current
 * engine.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Clone.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"

namespace engine {
namespace {
// Engines form a stack through previous_: a new one becomes current, and its destructor puts the
// earlier one back.
Engine* g_current = nullptr;
}

// ---------------------------------------------------------------- PhaseList

// A component waiting in pending_ at place p keeps -2 - p as its index (-1 is "not listed").
void PhaseList::Add(Component* c) {
  // Any value but -1 means the component is listed or already pending, so a repeated Add changes
  // nothing.
  if (c->phaseIndex_[slot_] != -1) return;
  // During a pass an insertion would shift the entries being walked, and with holes the binary
  // search below would dereference a null entry. In both cases the component waits for Settle, so
  // one added in mid-pass is first called in a later pass.
  if (depth_ > 0 || holes_ > 0) {
    // For example, place 3 is stored as -5, and Remove recovers it as -2 - (-5) = 3.
    c->phaseIndex_[slot_] = -2 - static_cast<int32_t>(pending_.size());
    pending_.push_back(c);
    return;
  }
  auto it = std::lower_bound(items_.begin(), items_.end(), c,
                             [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  size_t at = static_cast<size_t>(it - items_.begin());
  items_.insert(it, c);
  // Entries from the insertion point on have moved one place, so their stored indexes must follow.
  Reindex(at);
}

// Leaves a hole, also outside a pass: the list is compacted once, before or after the next pass,
// so destroying many components costs one compaction instead of one per component.
void PhaseList::Remove(Component* c) {
  int32_t& idx = c->phaseIndex_[slot_];
  if (idx == -1) return;
  if (idx <= -2) {
    pending_[static_cast<size_t>(-2 - idx)] = nullptr;
    ++pendingHoles_;
  } else {
    items_[static_cast<size_t>(idx)] = nullptr;
    ++holes_;
  }
  // Back to "not listed" at once, so the component can be added again while its old hole is still
  // there; it then goes through pending_.
  idx = -1;
}

void PhaseList::Reindex(size_t from) {
  for (size_t i = from; i < items_.size(); ++i)
    if (items_[i]) items_[i]->phaseIndex_[slot_] = static_cast<int32_t>(i);
}

// Runs only outside a pass, since it moves entries. Holes go first: the comparisons below read
// order_ through each pointer and cannot meet a null.
void PhaseList::Settle() {
  if (holes_ > 0) {
    std::erase(items_, nullptr);
    holes_ = 0;
    Reindex(0);
  }
  if (pendingHoles_ > 0) {
    // This leaves the survivors' stored pending places stale, which is harmless because they all
    // move to items_ just below and are reindexed there.
    std::erase(pending_, nullptr);
    pendingHoles_ = 0;
  }
  if (!pending_.empty()) {
    std::sort(pending_.begin(), pending_.end(),
              [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    size_t mid = items_.size();
    items_.insert(items_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // Both halves are sorted, so a merge is needed only when they overlap. Orders 3, 7 with 5, 9
    // pending overlap (7 > 5) and become 3, 5, 7, 9; with 8, 9 pending the append is already in
    // order and only the new tail needs indexes.
    if (mid > 0 && items_[mid - 1]->order_ > items_[mid]->order_) {
      std::inplace_merge(items_.begin(), items_.begin() + static_cast<ptrdiff_t>(mid), items_.end(),
                         [](const Component* a, const Component* b) { return a->order_ < b->order_; });
      Reindex(0);
    } else {
      Reindex(mid);
    }
  }
}

// ---------------------------------------------------------------- Engine

Engine::Engine() {
  // Every engine starts on the default screen and seed; the app or a test sets its own.
  Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
  Random::InitState(Random::kDefaultSeed);
  previous_ = g_current;
  g_current = this;
  activeScene_ = std::make_unique<Scene>("Untitled", -1);
  activeScene_->loaded_ = true;
  persistentScene_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  templateScene_ = std::make_unique<Scene>("Templates", -1);
}

Engine::~Engine() {
  // Handlers run during teardown reach the engine through Current(), so it must be this one even
  // if another was made current since.
  g_current = this;
  UnloadScene(*activeScene_);
  UnloadScene(*persistentScene_);
  UnloadScene(*templateScene_);
  routines_.Clear();
  // Whatever is left was orphaned by a handler during teardown.
  objects_.clear();
  // Modules outlive the objects because UnloadScene still notifies them and component destructors
  // may still look for them.
  modules_.clear();
  g_current = previous_;
}

Engine& Engine::Current() {
  assert(g_current && "no engine");
  return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::Run(int frames, double dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::RunFor(double seconds, double dt) {
  // The small tolerance absorbs rounding. Ten steps of 0.1 add up to slightly less than 1.0, and
  // without it a one-second run would take an eleventh frame. `dt` must be positive for the clock
  // to reach the end.
  double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end) Step(dt);
}

void Engine::RunPhase(FramePhase phase) {
  // Indexed, with the size read again each time, because a module may create another through
  // Module<M>() and grow the vector; the newcomer then gets this phase too.
  for (size_t i = 0; i < modules_.size(); ++i) modules_[i].second->OnPhase(phase);
}

void Engine::Step(double dt) {
  if (dt < 0) dt = 0;
  TimeState& t = time_;
  ++t.frameCount;
  t.unscaledDeltaTime = static_cast<float>(dt);
  t.unscaledTime += dt;
  // Only scaled time is capped. With a maximum of 0.1 and a time scale of 0.5, a frame of 0.5 s
  // advances unscaledTime by 0.5 but time by 0.05.
  double scaled = std::min(dt, static_cast<double>(t.maximumDeltaTime)) * t.timeScale;
  t.deltaTime = static_cast<float>(scaled);
  t.time += scaled;

  Services::Pump();  // outside services answer on the main thread, at the start of a frame
  RunPhase(FramePhase::Input);
  // Start has to come before a component's first FixedUpdate. The second StartPass below does the
  // same before Update for components enabled during the fixed steps.
  StartPass();

  t.fixedAccumulator += scaled;
  int steps = 0;
  // Whole steps are taken from the accumulator and the rest is carried over: 0.05 s at a step of
  // 0.02 runs two steps and leaves about 0.01 for the next frame. A step length of zero or less
  // turns fixed steps off, as it would never drain the accumulator.
  while (t.fixedDeltaTime > 0 && t.fixedAccumulator >= t.fixedDeltaTime - 1e-9) {
    if (steps == t.maxFixedStepsPerFrame) {
      t.fixedAccumulator = 0;  // bounded catch-up: drop what a slow frame could not simulate
      break;
    }
    float frameDelta = t.deltaTime;
    t.inFixedStep = true;
    // Handlers in a fixed step read the step length as deltaTime, and inFixedStep makes
    // Time::time() return the fixed clock. Both are put back before Update.
    t.deltaTime = t.fixedDeltaTime;
    t.fixedTime += t.fixedDeltaTime;
    fixedUpdate_.ForEach([](Component* c) { c->FixedUpdate(); });
    RunPhase(FramePhase::FixedStep);
    t.inFixedStep = false;
    t.deltaTime = frameDelta;
    t.fixedAccumulator -= t.fixedDeltaTime;
    ++steps;
  }

  StartPass();
  update_.ForEach([](Component* c) { c->Update(); });
  RunPhase(FramePhase::Update);
  routines_.Tick(t.time, t.unscaledTime, t.frameCount);
  RunPhase(FramePhase::Tweens);
  RunPhase(FramePhase::Animation);
  lateUpdate_.ForEach([](Component* c) { c->LateUpdate(); });
  RunPhase(FramePhase::LateUpdate);
  RunPhase(FramePhase::Camera);
  RunPhase(FramePhase::Render);
  EndOfFrame();
}

void Engine::StartPass() {
  // Start may enable or create further components, which join startQueue_ while the scratch copy
  // is walked. Looping until the queue is empty starts them in this same pass.
  while (!startQueue_.empty()) {
    startScratch_.clear();
    std::swap(startQueue_, startScratch_);
    for (const RefBase& r : startScratch_) {
      auto* c = static_cast<Component*>(r.GetObject());
      if (!c) continue;
      // Cleared before the checks, so that a component skipped because it is disabled can be
      // queued again by RaiseEnable.
      c->startQueued_ = false;
      if (c->started_ || !c->enableRaised_) continue;  // queued again on its next enable
      // Set before the call: if Start disables and re-enables its own component, RaiseEnable then
      // sees it as started and does not queue a second Start.
      c->started_ = true;
      c->Start();
      // Start may have disabled the component, which must then stay off the lists. Phase numbers
      // 0, 1 and 2 match the slots of the fixed, update and late lists.
      if (c->enableRaised_ && !c->noLifecycle_) {
        for (int p = 0; p < 3; ++p)
          if (!c->optOut_[p]) (p == 0 ? fixedUpdate_ : p == 1 ? update_ : lateUpdate_).Add(c);
      }
    }
  }
}

void Engine::EndOfFrame() {
  // Due times are on the scaled clock, so they do not come closer while the time scale is 0. A due
  // entry is overwritten by the last one and `i` stays put, because the entry moved in has not
  // been checked yet.
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (delayedDestroys_[i].due <= time_.time) {
      if (Object* o = delayedDestroys_[i].target.GetObject()) Destroy(o, 0);
      delayedDestroys_[i] = delayedDestroys_.back();
      delayedDestroys_.pop_back();
    } else {
      ++i;
    }
  }
  // Modules get this phase before the queue is drained, so objects marked for destruction in this
  // frame still exist for them.
  RunPhase(FramePhase::EndOfFrame);
  // OnDestroy handlers may queue more objects, so this repeats until none are left. A handle reads
  // null when its object already went with a parent's tree.
  while (!destroyQueue_.empty()) {
    destroyScratch_.clear();
    std::swap(destroyQueue_, destroyScratch_);
    for (const RefBase& r : destroyScratch_)
      if (Object* o = r.GetObject()) DestroyNow(o);
  }
  activeScene_->Compact();
  persistentScene_->Compact();
  if (pendingLoad_ >= 0) {
    int index = pendingLoad_;
    // Cleared before loading, so a LoadScene call made by a handler during the load is kept for
    // the end of the next frame.
    pendingLoad_ = -1;
    LoadSceneNow(index);
  }
  if (Prefs::Dirty()) Prefs::Save();
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* g = owned.get();
  // The object's place in objects_, which lets RemoveObject find it without a search.
  g->engineIndex_ = objects_.size();
  g->transform_->order_ = nextOrder_++;
  objects_.push_back(std::move(owned));
  if (parent) {
    g->scene_ = parent->gameObject().scene_;
    g->transform_->parent_ = parent;
    parent->AddChild(g->transform_);
    // A child starts as active as its parent. Under suppression everything starts inactive, and
    // ActivateTree later brings the whole tree up at once.
    g->activeInHierarchy_ = parent->gameObject().activeInHierarchy_ && !suppressActivation_;
  } else {
    g->scene_ = activeScene_.get();
    activeScene_->AddRoot(g);
    g->activeInHierarchy_ = !suppressActivation_;
  }
  return g;
}

GameObject* Engine::CreateTemplate(std::string name) {
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* g = owned.get();
  g->engineIndex_ = objects_.size();
  g->transform_->order_ = nextOrder_++;
  objects_.push_back(std::move(owned));
  g->scene_ = templateScene_.get();
  templateScene_->AddRoot(g);
  // Components attached to an inactive object are not awoken, and ParentActive keeps a template
  // root from being activated later.
  g->activeInHierarchy_ = false;
  return g;
}

void Engine::RemoveObject(GameObject* g) {
  size_t i = g->engineIndex_;
  assert(i < objects_.size() && objects_[i].get() == g);
  // The last object fills the gap: removing index 1 of [a, b, c] leaves [a, c], with c's
  // engineIndex_ now 1. Popping the back then frees the removed object, so `g` is dangling
  // afterwards.
  if (i + 1 != objects_.size()) {
    std::swap(objects_[i], objects_.back());
    objects_[i]->engineIndex_ = i;
  }
  objects_.pop_back();
}

namespace {
// A root has no parent to ask: it counts as having an active one, except in the template scene,
// where nothing may become active.
bool ParentActive(const GameObject& g, const Scene* templates) {
  if (Transform* p = g.transform().parent()) return p->gameObject().activeInHierarchy();
  return g.scene() != templates;
}
}  // namespace

void Engine::OnComponentAttached(Component* c) {
  // The order is given even when Awake has to wait, so the phase lists follow attachment order and
  // not activation order.
  c->order_ = nextOrder_++;
  GameObject& g = *c->gameObject_;
  if (c->noLifecycle_ || suppressActivation_ || !g.activeInHierarchy_) return;
  c->awoken_ = true;
  c->Awake();
  // Awake may have disabled the component, deactivated the object or already caused OnEnable, so
  // all three are checked afresh.
  if (c->enabled_ && g.activeInHierarchy_ && !c->enableRaised_) RaiseEnable(c);
}

// Wakes the object's own components before its children, running Awake and OnEnable of one
// component before going on to the next. Components are walked by index because a handler may add
// more.
void Engine::ActivateHierarchy(GameObject& g) {
  g.activeInHierarchy_ = true;
  for (size_t i = 0; i < g.components_.size(); ++i) {
    Component* c = g.components_[i].get();
    if (c->noLifecycle_) continue;
    if (!c->awoken_) {
      // Set first, so an activation nested inside Awake cannot run it a second time.
      c->awoken_ = true;
      c->Awake();
    }
    if (!g.activeInHierarchy_) return;  // a handler deactivated the object
    if (c->enabled_ && !c->enableRaised_) RaiseEnable(c);
    if (!g.activeInHierarchy_) return;
  }
  if (g.transform_->childCount() == 0) return;
  // Handlers may reparent or destroy children: walk a snapshot of handles.
  std::vector<RefBase>& snapshot = SnapshotChildren(g);
  for (size_t i = 0; i < snapshot.size(); ++i) {
    // Leaves the loop instead of returning, so that the snapshot buffer is still released below.
    if (!g.activeInHierarchy_) break;
    auto* t = static_cast<Transform*>(snapshot[i].GetObject());
    // An earlier handler may have destroyed this child or moved it to another parent.
    if (!t || t->parent_ != g.transform_) continue;
    GameObject& child = t->gameObject();
    if (child.activeSelf_ && !child.activeInHierarchy_) ActivateHierarchy(child);
  }
  --snapshotDepth_;
}

// Hands out the buffer for the current nesting depth, reusing its memory between calls. The caller
// must lower snapshotDepth_ once when done; a missed decrement would leave that buffer taken.
std::vector<RefBase>& Engine::SnapshotChildren(GameObject& g) {
  if (snapshotDepth_ == snapshots_.size()) snapshots_.emplace_back();
  std::vector<RefBase>& v = snapshots_[snapshotDepth_++];
  v.clear();
  for (Transform* c : g.transform_->children()) v.emplace_back(c);
  return v;
}

void Engine::DeactivateHierarchy(GameObject& g) {
  // Cleared before any handler runs, so OnDisable already sees the object as inactive.
  g.activeInHierarchy_ = false;
  for (size_t i = 0; i < g.components_.size(); ++i) {
    Component* c = g.components_[i].get();
    if (c->enableRaised_) RaiseDisable(c);
    // Comes after OnDisable, so routines started there are stopped too. Delayed calls are left
    // alone here; they are cancelled only on destruction.
    routines_.StopAll(c);
  }
  if (g.transform_->childCount() == 0) return;
  std::vector<RefBase>& snapshot = SnapshotChildren(g);
  for (size_t i = 0; i < snapshot.size(); ++i) {
    auto* t = static_cast<Transform*>(snapshot[i].GetObject());
    if (!t || t->parent_ != g.transform_) continue;
    GameObject& child = t->gameObject();
    if (child.activeInHierarchy_) DeactivateHierarchy(child);
  }
  --snapshotDepth_;
}

void Engine::RaiseEnable(Component* c) {
  // Set before OnEnable so that disabling from inside it goes through RaiseDisable, which clears
  // the flag again for the check below.
  c->enableRaised_ = true;
  c->OnEnable();
  if (!c->enableRaised_) return;  // disabled inside its own OnEnable
  if (c->started_) {
    for (int p = 0; p < 3; ++p)
      if (!c->optOut_[p]) (p == 0 ? fixedUpdate_ : p == 1 ? update_ : lateUpdate_).Add(c);
  } else if (!c->startQueued_) {
    // Keeps one queue entry per component when it is enabled, disabled and enabled again before
    // the next StartPass.
    c->startQueued_ = true;
    startQueue_.emplace_back(c);
  }
}

// Undoes RaiseEnable. Removing from a list that does not hold the component does nothing, so this
// also works before Start has run.
void Engine::RaiseDisable(Component* c) {
  c->enableRaised_ = false;
  fixedUpdate_.Remove(c);
  update_.Remove(c);
  lateUpdate_.Remove(c);
  c->OnDisable();
}

void Engine::OptOut(Component* c, int phase) {
  // The flag keeps StartPass and RaiseEnable from listing the component for this phase again.
  c->optOut_[phase] = true;
  (phase == 0 ? fixedUpdate_ : phase == 1 ? update_ : lateUpdate_).Remove(c);
}

void Engine::SetActive(GameObject& g, bool active) {
  if (g.activeSelf_ == active) return;
  // The object's own flag is recorded even when nothing can happen yet. A child switched on under
  // an inactive parent wakes when ActivateHierarchy reaches it through that parent.
  g.activeSelf_ = active;
  if (suppressActivation_) return;
  if (active && !g.activeInHierarchy_ && ParentActive(g, templateScene_.get())) {
    ActivateHierarchy(g);
  } else if (!active && g.activeInHierarchy_) {
    DeactivateHierarchy(g);
  }
}

void Engine::SetEnabled(Component& c, bool enabled) {
  if (c.enabled_ == enabled) return;
  c.enabled_ = enabled;
  // Before Awake or on an inactive object only the flag changes; ActivateHierarchy reads it later.
  if (c.noLifecycle_ || !c.awoken_ || !c.gameObject_->activeInHierarchy_) return;
  if (enabled && !c.enableRaised_) {
    RaiseEnable(&c);
  } else if (!enabled && c.enableRaised_) {
    RaiseDisable(&c);
  }
}

void Engine::OnReparented(GameObject& g, bool wasActive) {
  if (suppressActivation_) return;
  // The object's own flag is unchanged by a move, but the new parent may differ in activity, so
  // handlers run only when the combined state flips.
  bool now = g.activeSelf_ && ParentActive(g, templateScene_.get());
  if (now && !wasActive) {
    ActivateHierarchy(g);
  } else if (!now && wasActive) {
    DeactivateHierarchy(g);
  }
}

void Engine::ActivateTree(GameObject& root) {
  if (root.activeSelf_ && !root.activeInHierarchy_ && ParentActive(root, templateScene_.get()))
    ActivateHierarchy(root);
}

// Destruction is deferred: the object stays usable until EndOfFrame, and a positive delay parks it
// in delayedDestroys_ first.
void Engine::Destroy(Object* obj, float delay) {
  if (!obj) return;
  if (delay > 0) {
    delayedDestroys_.push_back({RefBase(obj), time_.time + delay});
    return;
  }
  // A second request for an object already queued or being torn down is ignored.
  if (obj->destroying_) return;
  if (auto* t = dynamic_cast<Transform*>(obj)) {
    LogError("Destroy: a Transform cannot be destroyed on its own ('" + t->gameObject().Path() +
             "'); destroy its GameObject");
    return;
  }
  obj->destroying_ = true;
  destroyQueue_.emplace_back(obj);
}

void Engine::CollectTree(GameObject& g, std::vector<GameObject*>& out) {
  out.push_back(&g);
  for (Transform* c : g.transform_->children()) CollectTree(c->gameObject(), out);
}

// Tears a tree down in stages: mark every object, raise OnDisable across the tree, raise OnDestroy
// from parents to children, detach, then free. Every handler thus runs while the whole tree is
// still in memory.
void Engine::DestroyTree(GameObject& root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  for (GameObject* g : tree) g->destroying_ = true;
  if (root.activeInHierarchy_) DeactivateHierarchy(root);
  for (GameObject* g : tree) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      c->destroying_ = true;
      // A component that never ran Awake gets no OnDestroy either, as with templates and scenes
      // that failed to build.
      if (c->awoken_ && !c->noLifecycle_) c->OnDestroy();
      // After OnDestroy, so that work the handler starts cannot outlive its component.
      routines_.StopAll(c);
      routines_.CancelInvokes(c);
    }
  }
  root.transform_->Detach();
  Transform::MarkHierarchyChanged();
  // Handlers may have added children meanwhile; they go with the tree.
  tree.clear();
  CollectTree(root, tree);
  // CollectTree lists parents before children, so walking backwards frees children first: root, a,
  // b goes as b, a, root.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) RemoveObject(*it);
}

void Engine::DestroyNow(Object* o) {
  if (auto* g = dynamic_cast<GameObject*>(o)) {
    DestroyTree(*g);
    return;
  }
  auto* c = dynamic_cast<Component*>(o);
  if (!c) return;
  if (c->enableRaised_) RaiseDisable(c);
  if (c->awoken_ && !c->noLifecycle_) c->OnDestroy();
  routines_.StopAll(c);
  routines_.CancelInvokes(c);
  // OnDestroy may have re-enabled the component. The lists hold raw pointers, so it must be off
  // all three before the erase below frees it.
  fixedUpdate_.Remove(c);
  update_.Remove(c);
  lateUpdate_.Remove(c);
  auto& comps = c->gameObject_->components_;
  auto it = std::find_if(comps.begin(), comps.end(), [c](const auto& p) { return p.get() == c; });
  if (it != comps.end()) comps.erase(it);
  Transform::MarkHierarchyChanged();
}

namespace {
// Builds the copy's objects with blank components and records which original each stands for.
// Field values are left to CopyTree, and activation must be suppressed or Awake would run on blank
// fields. Only the root can be a template root; children are created under their new parent.
GameObject* CloneTree(Engine& e, const GameObject& src, Transform* parent, bool asTemplate, RemapTable& map,
                      std::vector<std::pair<Component*, Component*>>& pairs) {
  GameObject* g = asTemplate ? e.CreateTemplate(src.name) : e.CreateGameObject(src.name, parent);
  g->layer = src.layer;
  g->tag = src.tag;
  if (!src.activeSelf()) g->SetActive(false);
  Transform& t = g->transform();
  const Transform& st = src.transform();
  t.SetLocalPositionAndRotation(st.localPosition(), st.localRotation());
  t.SetLocalScale(st.localScale());
  map[&src] = g;
  map[&st] = &t;
  // Starts at 1 because the transform, the first component, is created with the object and was
  // copied above.
  for (size_t i = 1; i < src.components().size(); ++i) {
    const Component& sc = *src.components()[i];
    Component* c = sc.NewBlank();
    if (!sc.enabled()) c->SetEnabled(false);
    g->AddComponent(std::unique_ptr<Component>(c));
    map[&sc] = c;
    pairs.emplace_back(const_cast<Component*>(&sc), c);
  }
  for (Transform* child : st.children()) CloneTree(e, child->gameObject(), &t, false, map, pairs);
  return g;
}
}  // namespace

GameObject* Engine::CopyTree(const GameObject& original, Transform* parent, bool asTemplate) {
  bool previous = suppressActivation_;
  suppressActivation_ = true;
  RemapTable map;
  std::vector<std::pair<Component*, Component*>> pairs;
  GameObject* copy = CloneTree(*this, original, parent, asTemplate, map, pairs);
  // A second pass, because a field may refer to an object cloned later, such as a parent's
  // reference to its child. By now the map holds every pair.
  for (auto& [from, to] : pairs) CopyFields(*from, *to, map);
  suppressActivation_ = previous;
  return copy;
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
  GameObject* copy = CopyTree(original, parent, false);
  // If the caller had suppressed activation, the caller also activates the tree later.
  if (!suppressActivation_) ActivateTree(*copy);
  return copy;
}

GameObject* Engine::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                                Transform* parent) {
  bool previous = suppressActivation_;
  // Holds activation back until the position is set, so Awake and OnEnable see the final
  // placement.
  suppressActivation_ = true;
  GameObject* copy = Instantiate(original, parent);
  copy->transform().SetPositionAndRotation(position, rotation);
  suppressActivation_ = previous;
  if (!previous) ActivateTree(*copy);
  return copy;
}

// ---------------------------------------------------------------- scenes

void Engine::UnloadScene(Scene& scene) {
  scene.Compact();
  // A copy, since destroying a root can change the scene's own list.
  std::vector<GameObject*> roots = scene.roots_;
  for (GameObject* g : roots) DestroyTree(*g);
  scene.ClearRoots();
  for (auto& [type, m] : modules_) m->OnSceneUnloaded();
}

bool Engine::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    LogError("LoadScene: there is no scene with build index " + std::to_string(buildIndex) + " (the scene list has " +
             std::to_string(SceneCount()) + ")");
    return false;
  }
  const SceneInfo& info = sceneList_[static_cast<size_t>(buildIndex)];
  std::unique_ptr<Scene> old = std::move(activeScene_);
  // Made active before the build so that new root objects land in it. The old scene is kept aside
  // until the build succeeds, so a failure can return to it.
  activeScene_ = std::make_unique<Scene>(info.name, buildIndex);
  bool previous = suppressActivation_;
  suppressActivation_ = true;
  bool ok = info.build ? info.build(*activeScene_) : true;
  suppressActivation_ = previous;
  if (!ok) {
    std::vector<GameObject*> roots = activeScene_->GetRootGameObjects();
    // These objects were built under suppression, so they go without having run Awake or
    // OnDestroy.
    for (GameObject* g : roots) DestroyTree(*g);
    activeScene_ = std::move(old);
    LogError("Scene '" + info.name + "' (build index " + std::to_string(buildIndex) +
             ") failed to load; staying in '" + activeScene_->name() + "'");
    return false;
  }
  // The old scene's OnDisable and OnDestroy handlers finish before the first Awake of the new
  // scene.
  if (old) UnloadScene(*old);
  activeScene_->loaded_ = true;
  // Awake handlers may move roots out of the scene (persistent objects): walk a snapshot.
  std::vector<RefBase> roots;
  for (GameObject* g : activeScene_->GetRootGameObjects()) roots.emplace_back(g);
  for (const RefBase& r : roots)
    if (auto* g = static_cast<GameObject*>(r.GetObject())) ActivateTree(*g);
  return true;
}

void Engine::DontDestroyOnLoad(GameObject* root) {
  if (!root) return;
  if (root->transform().parent()) {
    LogWarning("DontDestroyOnLoad only works for root objects: '" + root->Path() + "'");
    return;
  }
  if (root->scene_ == persistentScene_.get()) return;
  root->transform_->Detach();
  persistentScene_->AddRoot(root);
  std::vector<GameObject*> tree;
  CollectTree(*root, tree);
  // Each object stores its scene, and new children copy it from their parent, so the whole tree
  // has to be updated.
  for (GameObject* g : tree) g->scene_ = persistentScene_.get();
  root->persistent_ = true;
}

// ---------------------------------------------------------------- application

void Engine::Pause(bool paused) {
  app_.paused = paused;
  // Handlers may create or destroy objects, which would disturb a direct walk of objects_.
  // Disabled and inactive components are told too, as long as they have been awoken.
  std::vector<RefBase> targets;
  for (auto& g : objects_)
    for (auto& c : g->components_)
      if (c->awoken_ && !c->noLifecycle_) targets.emplace_back(c.get());
  for (const RefBase& r : targets)
    if (auto* c = static_cast<Component*>(r.GetObject())) c->OnApplicationPause(paused);
  // Follows the handlers, which may still write preferences.
  if (paused) Prefs::Checkpoint();
}

void Engine::Quit() {
  // Only records the request and notifies components; nothing is torn down here.
  app_.quitRequested = true;
  std::vector<RefBase> targets;
  for (auto& g : objects_)
    for (auto& c : g->components_)
      if (c->awoken_ && !c->noLifecycle_) targets.emplace_back(c.get());
  for (const RefBase& r : targets)
    if (auto* c = static_cast<Component*>(r.GetObject())) c->OnApplicationQuit();
  Prefs::Checkpoint();
}

// ---------------------------------------------------------------- facades

float Time::time() {
  const TimeState& t = Engine::Current().time();
  // Inside FixedUpdate and the FixedStep phase this is the fixed clock, elsewhere the scaled frame
  // clock.
  return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
double Time::timeAsDouble() {
  const TimeState& t = Engine::Current().time();
  return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::deltaTime() { return Engine::Current().time().deltaTime; }
float Time::unscaledTime() { return static_cast<float>(Engine::Current().time().unscaledTime); }
float Time::unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Engine::Current().time().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) { Engine::Current().time().fixedDeltaTime = dt; }
float Time::timeScale() { return Engine::Current().time().timeScale; }
// Negative scales become 0, which freezes scaled time while the unscaled clock goes on.
void Time::SetTimeScale(float s) { Engine::Current().time().timeScale = std::max(0.0f, s); }
uint64_t Time::frameCount() { return Engine::Current().time().frameCount; }
// Reads the unscaled frame clock, which moves only in Step, so the value stays the same throughout
// a frame.
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Current().time().unscaledTime); }
TimeState& Time::State() { return Engine::Current().time(); }

int Application::targetFrameRate() { return Settings().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { Settings().targetFrameRate = fps; }
int Application::vSyncCount() { return Settings().vSyncCount; }
void Application::SetVSyncCount(int count) { Settings().vSyncCount = count; }
bool Application::neverSleep() { return Settings().neverSleep; }
void Application::SetNeverSleep(bool never) { Settings().neverSleep = never; }
bool Application::isEditor() { return Settings().isEditor; }
// Sets the flag only; OnApplicationQuit handlers are raised by Engine::Quit.
void Application::Quit() { Settings().quitRequested = true; }
const std::string& Application::persistentDataPath() { return Settings().persistentDataPath; }
ApplicationSettings& Application::Settings() { return Engine::Current().app(); }

void SceneManager::SetSceneList(std::vector<SceneInfo> scenes) { Engine::Current().SetSceneList(std::move(scenes)); }
int SceneManager::sceneCountInBuildSettings() { return Engine::Current().SceneCount(); }
// Takes effect at the end of the frame; with several calls in one frame, the last index wins.
void SceneManager::LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
Scene& SceneManager::GetActiveScene() { return Engine::Current().ActiveScene(); }
void SceneManager::DontDestroyOnLoad(GameObject* root) { Engine::Current().DontDestroyOnLoad(root); }

}  // namespace engine
