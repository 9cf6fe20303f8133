#include "game/ship/PlunderVoyage.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"

namespace game {

namespace {
// The world anchor's frame mapped into `surface`'s (which rides the sway pivot) once the anchor
// stands at `restPosition` and the sway is gone; false unless anchor and pivot share a parent.
bool AnchorToSurfaceAtRest(const WorldTransform& world, const engine::Vec3& restPosition,
                           const engine::Transform& surface, engine::Mat4& out) {
  const engine::Transform* anchor = world.positionTarget.Get();
  const engine::Transform* sway = world.rotationTarget.Get();
  if (!anchor || !sway || anchor->parent() != sway->parent() || !surface.IsChildOf(sway)) return false;
  const engine::Mat4 anchorAtRest = glm::translate(engine::Mat4(1.0f), restPosition) *
                                    glm::mat4_cast(anchor->localRotation()) *
                                    glm::scale(engine::Mat4(1.0f), anchor->localScale());
  const engine::Mat4 swayAtRest =
      glm::translate(engine::Mat4(1.0f), sway->localPosition()) * glm::scale(engine::Mat4(1.0f), sway->localScale());
  const engine::Mat4 surfaceInSway = sway->worldToLocalMatrix() * surface.localToWorldMatrix();
  out = glm::inverse(swayAtRest * surfaceInSway) * anchorAtRest;
  return true;
}
}  // namespace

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
  if (!holder) return;
  engine::GameObject* copy = engine::Instantiate(*holder, &transform());
  copy->transform().SetLocalPosition({0, 0, 0});
  copy->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  copy->SetActive(true);
  clonedHolder = copy;
  StartRoutine(groundAhead_, BuildGroundAhead());

  std::vector<engine::MeshCollider*> colliders;
  copy->GetComponentsInChildren<engine::MeshCollider>(colliders, true);
  for (const engine::MeshCollider* c : colliders) {
    if (c->gameObject().layer != kIslandLayer) continue;
    const engine::Vec3 local = copy->transform().InverseTransformPoint(c->transform().position());
    if (local.x < 0)
      hasIslandOnLeft = true;
    else
      hasIslandOnRight = true;
  }
}

engine::Routine PlunderVoyage::BuildGroundAhead() {
  // The ship's own contact with the spot, in the same step, has begun its slowing by now.
  co_await engine::NextFrame();
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const WorldTransform* world = WorldTransform::instance.Get();
  engine::GameObject* holder = clonedHolder.Get();
  engine::Vec3 rest;
  if (!ship || !world || !holder || ship->GetActivePlunder() != this || !ship->StopRestPosition(rest)) co_return;
  const engine::Transform* anchor = world->positionTarget.Get();
  std::vector<engine::Ref<engine::NavMeshSurface>> building;
  for (const engine::Ref<engine::GameObject>& ref : swimSurfaces) {
    engine::GameObject* s = ref.Get();
    engine::NavMeshSurface* surface = s ? s->GetComponent<engine::NavMeshSurface>() : nullptr;
    engine::Mat4 anchorToSurface;
    if (!surface || !AnchorToSurfaceAtRest(*world, rest, surface->transform(), anchorToSurface)) continue;
    WalkableAreaManager::AnchorGrid(*s, &holder->transform());
    if (surface->BuildAhead(*anchor, anchorToSurface, WalkableAreaManager::kTileWorkPerFrame) &&
        surface->aheadTiles() > 0)
      building.push_back(surface);
  }
  // Until the stop: then the swim surfaces build from what is stored, and any tile left over.
  while (!building.empty() && ship->StopRestPosition(rest)) {
    co_await engine::NextFrame();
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
    engine::tween::MoveY(holder->transform(), -kSinkDepth, kSinkDuration).SetRelative();
    engine::Destroy(holder, kDestroyDelay);
  }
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
    ship->PlunderEnteredEvent.Remove(this, &PlunderVoyage::OnPlunderEntered);
    ship->PlunderLeftEvent.Remove(this, &PlunderVoyage::OnPlunderLeft);
  }
}

}  // namespace game
