/*
 * The first touch by the ship's body subscribes to the ship's plunder events, clones the template
 * and starts a routine that spreads navigation tile work over the frames of slowing. The entered
 * event then opens the water, asks for a rebuild of the walkable areas and hands the clone's
 * transform to listeners, and the left event undoes this. The steps share clonedHolder, while
 * listening_ keeps a repeated touch from subscribing twice.
 */
#include "game/ship/PlunderVoyage.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"

namespace game {

// The water has to start switched off, as BuildGroundAhead passes over a surface that is already
// active.
void PlunderVoyage::Awake() {
  SetSwimSurfaces(false);
  if (engine::GameObject* holder = collectibleHolder.Get()) holder->SetActive(false);
}

void PlunderVoyage::OnDestroy() {
  StopListening();
}

void PlunderVoyage::OnTriggerEnter(engine::Collider& other) {
  if (!PlayerShipManager::IsPlayerShip(other)) return;
  PlayerShipManager* ship = PlayerShipManager::instance.Get();
  if (!listening_) {
    ship->PlunderEnteredEvent.Add(this, &PlunderVoyage::OnPlunderEntered);
    ship->PlunderLeftEvent.Add(this, &PlunderVoyage::OnPlunderLeft);
    listening_ = true;
  }
  // A second touch before the ship has sailed on lays the spot out afresh rather than twice.
  if (engine::GameObject* old = clonedHolder.Get()) engine::Destroy(old);
  clonedHolder = nullptr;
  const engine::GameObject* holder = collectibleHolder.Get();
  // Without a template the subscriptions stay, so the stop still opens the water and rebuilds the
  // ground, but PlunderStartedEvent is not raised.
  if (!holder) return;
  engine::GameObject* copy = engine::Instantiate(*holder, &transform());
  copy->transform().SetLocalPosition({0, 0, 0});
  copy->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  copy->SetActive(true);
  // Set before the routine starts, because BuildGroundAhead takes the copy from this field.
  clonedHolder = copy;
  StartRoutine(groundAhead_, BuildGroundAhead());

  std::vector<engine::MeshCollider*> colliders;
  copy->GetComponentsInChildren<engine::MeshCollider>(colliders, true);
  for (const engine::MeshCollider* c : colliders) {
    if (c->gameObject().layer != kIslandLayer) continue;
    const engine::Vec3 local = copy->transform().InverseTransformPoint(c->transform().position());
    // Sides are judged in the copy's own frame: an island at local x -4 raises the left flag, one
    // at 0 or 6 the right. The loop only raises flags and never lowers them.
    if (local.x < 0)
      hasIslandOnLeft = true;
    else
      hasIslandOnRight = true;
  }
}

engine::Routine PlunderVoyage::BuildGroundAhead() {
  // The ship's own contact with the spot, in the same step, has begun its slowing; its first
  // frame tells where it ends.
  engine::Vec3 rest;
  for (int frame = 0; frame < 3; ++frame) {
    const PlayerShipManager* ship = PlayerShipManager::instance.Get();
    if (!ship || ship->StopRestPosition(rest)) break;
    co_await engine::NextFrame();
  }
  // Everything is fetched anew after the waits, since objects may have gone in between. If this
  // spot is not the active one or no rest position is known, the routine gives up and the ground
  // is left to the rebuild at the stop.
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const WorldTransform* world = WorldTransform::instance.Get();
  engine::GameObject* holder = clonedHolder.Get();
  if (!ship || !world || !holder || ship->GetActivePlunder() != this || !ship->StopRestPosition(rest))
    co_return;
  const engine::Transform* anchor = world->positionTarget.Get();
  const engine::Transform* sway = world->rotationTarget.Get();
  if (!anchor || !sway) co_return;
  // Held by reference because this list lives across frames; the raw pointers in joining are used
  // only before the next wait.
  std::vector<engine::Ref<engine::NavMeshSurface>> building;
  std::vector<engine::NavMeshSource*> joining;
  for (const engine::Ref<engine::GameObject>& ref : swimSurfaces) {
    engine::GameObject* s = ref.Get();
    engine::NavMeshSurface* surface = s ? s->GetComponent<engine::NavMeshSurface>() : nullptr;
    engine::Mat4 anchorToSurface;
    if (!surface || s->activeSelf() ||
        !WalkableAreaManager::AnchorToSurfaceAtRest(*anchor, *sway, rest, surface->transform(),
                                                    anchorToSurface))
      continue;
    // The water and the hull under the surface switch on with it at the stop.
    joining.clear();
    s->GetComponentsInChildren(joining, true);
    // The grid is anchored to the same holder as in OnPlunderEntered, so tiles built early match
    // those wanted at the stop.
    WalkableAreaManager::AnchorGrid(*s, &holder->transform());
    if (surface->BuildAhead(*anchor, anchorToSurface, joining, WalkableAreaManager::kTileWorkPerFrame) &&
        surface->aheadTiles() > 0)
      building.push_back(surface);
  }
  // Until the stop: then the swim surfaces take what was built, and build any tile left over.
  while (!building.empty()) {
    co_await engine::NextFrame();
    ship = PlayerShipManager::instance.Get();
    if (!ship || !ship->StopRestPosition(rest)) break;
    // The predicate does the work as well as the filtering: each surface left gets its share every
    // frame, and drops out when it is gone, cannot continue or has no tiles ahead.
    std::erase_if(building, [](const engine::Ref<engine::NavMeshSurface>& ref) {
      engine::NavMeshSurface* surface = ref.Get();
      return !surface || !surface->ContinueAhead(WalkableAreaManager::kTileWorkPerFrame) ||
             surface->aheadTiles() == 0;
    });
  }
}

void PlunderVoyage::OnPlunderEntered() {
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
    ship->PlunderEnteredEvent.Remove(this, &PlunderVoyage::OnPlunderEntered);
  // The surfaces are active and their grids anchored before the rebuild is asked for, and
  // listeners are told last.
  SetSwimSurfaces(true);
  // The water's tiles line up with the island, so the island's ground is built at its first stop only.
  engine::GameObject* holder = clonedHolder.Get();
  for (const engine::Ref<engine::GameObject>& surface : swimSurfaces)
    if (engine::GameObject* s = surface.Get())
      WalkableAreaManager::AnchorGrid(*s, holder ? &holder->transform() : nullptr);
  if (WalkableAreaManager* areas = WalkableAreaManager::instance.Get()) areas->Rebuild();
  if (holder) PlunderStartedEvent.Raise(holder->transform());
}

void PlunderVoyage::OnPlunderLeft() {
  StopListening();
  if (engine::GameObject* holder = clonedHolder.Get()) {
    // The copy sinks 10 units in 2 seconds and is destroyed after 3, so the tween ends before its
    // target goes.
    engine::tween::MoveY(holder->transform(), -kSinkDepth, kSinkDuration).SetRelative();
    engine::Destroy(holder, kDestroyDelay);
  }
  // Forgotten at once, while the copy is still sinking, so a new touch neither destroys it early
  // nor takes it for the live one.
  clonedHolder = nullptr;
  SetSwimSurfaces(false);
}

void PlunderVoyage::SetSwimSurfaces(bool state) {
  for (const engine::Ref<engine::GameObject>& surface : swimSurfaces)
    if (engine::GameObject* s = surface.Get()) s->SetActive(state);
}

void PlunderVoyage::StopListening() {
  if (!listening_) return;
  listening_ = false;
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    // After a stop this handler is already off, so the call relies on Remove accepting one that is
    // not registered.
    ship->PlunderEnteredEvent.Remove(this, &PlunderVoyage::OnPlunderEntered);
    ship->PlunderLeftEvent.Remove(this, &PlunderVoyage::OnPlunderLeft);
  }
}

}  // namespace game
