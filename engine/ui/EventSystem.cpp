/*
 * Finds the UI element under a screen point and turns presses and releases into handler calls.
 * Raycast tries overlay canvases first and world canvases along the camera's ray only when none
 * was hit. PointerDown stores what was pressed in a record per pointer id, and Release uses that
 * record to send the up and decide on a click. Handlers can change or destroy objects, so targets
 * are held in Refs across the calls.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/IndexedList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {
namespace {
int Depth(const Transform* t) {
  int d = 0;
  for (; t->parent(); t = t->parent()) ++d;
  return d;
}

// Negative when `a` is drawn before `b` in a depth-first walk of the hierarchy.
int CompareHierarchy(const Transform& a, const Transform& b) {
  // The deeper side climbs until both stand at equal depth, then both climb together until they
  // share a parent, where sibling order decides. Objects in separate trees end at their roots with
  // both parents null, so the roots' sibling indices are compared.
  if (&a == &b) return 0;
  const int depthA = Depth(&a), depthB = Depth(&b);
  const Transform* x = &a;
  const Transform* y = &b;
  for (int d = depthA; d > depthB; --d) x = x->parent();
  for (int d = depthB; d > depthA; --d) y = y->parent();
  if (x == y) return depthA < depthB ? -1 : 1;  // a parent is drawn before its children
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  return x->GetSiblingIndex() < y->GetSiblingIndex() ? -1 : 1;
}

// Keeps overwriting the result on the way up, so the topmost canvas wins; null when there is none.
const Canvas* RootCanvasOf(const GameObject& g) {
  const Canvas* root = nullptr;
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

// The nearest object at or above `from` with an enabled handler, so a press on a label can reach
// the button that holds it.
template <class Handler>
GameObject* FindHandler(GameObject* from) {
  for (GameObject* g = from; g;) {
    for (const auto& c : g->components())
      if (dynamic_cast<Handler*>(c.get()) && c->isActiveAndEnabled()) return g;
    Transform* parent = g->transform().parent();
    g = parent ? &parent->gameObject() : nullptr;
  }
  return nullptr;
}

// Calls every enabled handler on the object; handlers may add components, so the list is re-read.
template <class Handler, class F>
void Send(GameObject* target, F&& call) {
  if (!target) return;
  Ref<GameObject> keep(target);
  const auto& components = target->components();
  // `keep` is tested before the size because the list belongs to the target, which a handler may
  // have destroyed.
  for (size_t i = 0; keep && i < components.size(); ++i) {
    Component* c = components[i].get();
    auto* h = dynamic_cast<Handler*>(c);
    if (h && c->isActiveAndEnabled()) call(*h);
  }
}

// A selectable that is not interactable is passed over and the search goes on to its ancestors.
GameObject* SelectableAt(GameObject* hit) {
  for (GameObject* g = hit; g;) {
    for (const auto& c : g->components())
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->IsInteractable()) return g;
    Transform* parent = g->transform().parent();
    g = parent ? &parent->gameObject() : nullptr;
  }
  return nullptr;
}
}  // namespace

void EventSystem::Register(Graphic* g) {
  ListAdd(graphics_, g, &Graphic::registryIndex_);
}
void EventSystem::Unregister(Graphic* g) {
  ListRemove(graphics_, g, &Graphic::registryIndex_);
}
void EventSystem::Register(Canvas* c) {
  ListAdd(canvases_, c, &Canvas::registryIndex_);
}
void EventSystem::Unregister(Canvas* c) {
  ListRemove(canvases_, c, &Canvas::registryIndex_);
}

bool EventSystem::Hits(const Graphic& g, Vec2 screen) const {
  if (!g.raycastTarget) return false;
  const RectTransform* r = g.rectTransform();
  if (!r) return false;
  RectLayout l = r->ComputeLayout();
  // World canvases need a camera to be hit; the camera layer handles them.
  if (!l.canvas || l.canvas->renderMode != CanvasRenderMode::ScreenSpaceOverlay ||
      !l.canvas->isActiveAndEnabled())
    return false;
  Vec2 local;
  // Pixels become canvas units, then shift to the canvas rectangle's origin: at scale 2 with a
  // minimum of (-540, -960), pixel (200, 100) becomes (100, 50) and then (-440, -910).
  if (!l.FromCanvas(screen / l.canvas->scaleFactor() + l.canvasRect.min(), local) || !l.rect.Contains(local))
    return false;
  return CanvasGroup::Resolve(g.gameObject()).blocksRaycasts;
}

bool EventSystem::CameraRay(Vec2 screen, Ray& ray) const {
  // Most frames have no world canvas at all: then no element can be met along a ray.
  if (std::none_of(canvases_.begin(), canvases_.end(), [](const Canvas* c) {
        return c->renderMode == CanvasRenderMode::WorldSpace && c->isActiveAndEnabled();
      }))
    return false;
  const Camera* camera = Camera::main();
  if (!camera || Screen::width() <= 0 || Screen::height() <= 0) return false;
  ray = camera->ScreenPointToRay(screen);
  return true;
}

bool EventSystem::HitsWorld(const Graphic& g, const Ray& ray, float& distance) const {
  if (!g.raycastTarget) return false;
  const RectTransform* r = g.rectTransform();
  if (!r) return false;
  const RectLayout l = r->ComputeLayout();
  if (!l.canvas || l.canvas->renderMode != CanvasRenderMode::WorldSpace || !l.canvas->isActiveAndEnabled())
    return false;
  // The ray in the canvas's own space, where the canvas is the plane z = 0; a point along it keeps
  // its parameter, so the distance is the world ray's.
  const Transform& t = l.canvas->transform();
  const Vec3 forward = t.forward();
  // The front is seen only when the ray travels along the canvas's forward.
  if (glm::dot(forward, ray.direction) <= 1e-6f) return false;  // seen from behind or edge on
  const Mat4 toCanvas = t.worldToLocalMatrix();
  // w is 1 for the point, so it takes the translation, and 0 for the direction, which must not.
  const Vec3 origin(toCanvas * Vec4(ray.origin, 1));
  const Vec3 direction(toCanvas * Vec4(ray.direction, 0));
  if (std::fabs(direction.z) < 1e-12f) return false;
  // The direction is deliberately not normalised. With a canvas scale of 0.01, an origin 5 metres
  // in front becomes z = -500 and a unit direction z = 100, so the result is still 5, comparable
  // between canvases of different scales.
  const float along = -origin.z / direction.z;
  // The plane lies behind the ray's start.
  if (along < 0) return false;
  const Vec3 p = origin + direction * along;
  Vec2 local;
  if (!l.FromCanvas(Vec2(p.x, p.y), local) || !l.rect.Contains(local)) return false;
  if (!CanvasGroup::Resolve(g.gameObject()).blocksRaycasts) return false;
  distance = along;
  return true;
}

// Only the root canvases' sortingOrder counts; a nested canvas's own value is not read. Ties, a
// shared root or a missing canvas fall back to hierarchy order. An element is never above itself,
// as std::sort requires.
bool EventSystem::IsAbove(const Graphic& a, const Graphic& b) {
  const Canvas* ca = RootCanvasOf(a.gameObject());
  const Canvas* cb = RootCanvasOf(b.gameObject());
  if (ca != cb && ca && cb) {
    if (ca->sortingOrder != cb->sortingOrder) return ca->sortingOrder > cb->sortingOrder;
    return CompareHierarchy(ca->transform(), cb->transform()) > 0;
  }
  return CompareHierarchy(a.transform(), b.transform()) > 0;
}

namespace {
// Among world hits: the nearer first. The elements of one canvas meet the ray at its plane, worked
// out from the same numbers, so they tie exactly and the one drawn on top comes first.
bool WorldHitFirst(const Graphic& a, float distanceA, const Graphic& b, float distanceB) {
  // Compared without a tolerance: near-equality is not transitive and would break the ordering
  // std::sort needs.
  if (distanceA != distanceB) return distanceA < distanceB;
  return EventSystem::IsAbove(a, b);
}
}  // namespace

Graphic* EventSystem::Raycast(Vec2 screen) const {
  Graphic* best = nullptr;
  for (Graphic* g : graphics_)
    if (Hits(*g, screen) && (!best || IsAbove(*g, *best))) best = g;
  Ray ray;
  // Any overlay hit wins over world elements, however near they are.
  if (best || !CameraRay(screen, ray)) return best;
  float bestDistance = 0;
  for (Graphic* g : graphics_) {
    float distance = 0;
    if (HitsWorld(*g, ray, distance) && (!best || WorldHitFirst(*g, distance, *best, bestDistance))) {
      best = g;
      bestDistance = distance;
    }
  }
  return best;
}

void EventSystem::RaycastAll(Vec2 screen, std::vector<Graphic*>& out) const {
  out.clear();
  for (Graphic* g : graphics_)
    if (Hits(*g, screen)) out.push_back(g);
  std::sort(out.begin(), out.end(), [](const Graphic* a, const Graphic* b) { return IsAbove(*a, *b); });
  Ray ray;
  if (!CameraRay(screen, ray)) return;
  worldHits_.clear();
  for (Graphic* g : graphics_)
    if (float distance = 0; HitsWorld(*g, ray, distance)) worldHits_.push_back({g, distance});
  std::sort(worldHits_.begin(), worldHits_.end(), [](const WorldHit& a, const WorldHit& b) {
    return WorldHitFirst(*a.graphic, a.distance, *b.graphic, b.distance);
  });
  // World hits are sorted apart and appended, so they follow all overlay hits and the first entry
  // agrees with Raycast.
  for (const WorldHit& h : worldHits_) out.push_back(h.graphic);
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back(Pointer{});
  pointers_.back().id = id;
  return pointers_.back();
}

void EventSystem::PointerDown(Vec2 screen, int pointerId) {
  // A press without a release in between: the lost release ends the old press, without a click.
  if (Pointer& old = PointerFor(pointerId); old.down) Release(old, screen, false);

  Graphic* g = Raycast(screen);
  GameObject* hit = g ? &g->gameObject() : nullptr;
  GameObject* downTarget = FindHandler<IPointerDownHandler>(hit);
  // Looked up again because the Release above may have run handlers that changed the pointer list.
  Pointer& p = PointerFor(pointerId);
  p.down = true;
  p.pressPosition = screen;
  p.pressHit = hit;
  p.upTarget = FindHandler<IPointerUpHandler>(hit);
  p.clickTarget = FindHandler<IPointerClickHandler>(hit);

  // Taken before SetSelected, whose OnDeselect handlers may destroy either object.
  Ref<GameObject> hitRef(hit), downRef(downTarget);
  GameObject* pressedSelectable = SelectableAt(hit);
  // A press on empty space or on something not selectable gives null here, which clears the
  // selection.
  if (pressedSelectable != selected_.Get()) SetSelected(pressedSelectable);

  PointerEventData data{screen, screen, pointerId, hitRef.Get()};
  Send<IPointerDownHandler>(downRef.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::PointerUp(Vec2 screen, int pointerId) {
  for (Pointer& p : pointers_)
    if (p.id == pointerId && p.down) {
      Release(p, screen, true);
      // Must leave the loop at once: handlers run by Release may have changed the list being
      // walked.
      return;
    }
}

void EventSystem::Release(Pointer& p, Vec2 screen, bool allowClick) {
  // Handlers may press other pointers; nothing of `p` is read after the first call.
  Ref<GameObject> upTarget = p.upTarget, clickTarget = p.clickTarget;
  PointerEventData data{screen, p.pressPosition, p.id, nullptr};
  // The record is cleared before any handler runs, so a handler that presses the same id again
  // starts a new press instead of releasing this one twice.
  p.down = false;
  p.pressHit = nullptr;
  p.upTarget = nullptr;
  p.clickTarget = nullptr;

  Graphic* g = Raycast(screen);
  Ref<GameObject> hit(g ? &g->gameObject() : nullptr);
  // Worked out before the up handlers run, so changes they make to the UI do not alter where the
  // release landed.
  Ref<GameObject> releaseClick(allowClick ? FindHandler<IPointerClickHandler>(hit.Get()) : nullptr);
  data.hit = hit.Get();
  Send<IPointerUpHandler>(upTarget.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  // Press and release need only resolve to the same click handler: pressing a button's label and
  // releasing on its image still clicks. The target is tested again because an up handler may have
  // destroyed it.
  if (!allowClick || !clickTarget || releaseClick.Get() != clickTarget.Get()) return;
  Send<IPointerClickHandler>(clickTarget.Get(), [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.id == pointerId) return p.down && p.pressHit;
  return false;
}

void EventSystem::SetSelected(GameObject* object) {
  Ref<GameObject> previous = selected_;
  if (previous.Get() == object) return;
  // Stored before the handlers are told, so one that asks for or changes the selection sees the
  // new state.
  selected_ = object;
  Send<IDeselectHandler>(previous.Get(), [](IDeselectHandler& h) { h.OnDeselect(); });
}

void EventSystem::OnSceneUnloaded() {
  // Held presses are dropped without up or click calls; a later PointerUp for them finds no record
  // and does nothing.
  pointers_.clear();
  selected_ = nullptr;
}

}  // namespace engine::ui
