#include "game/ship/PlunderVoyage.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/PlayerShipManager.h"

namespace game {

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
