/*
 * Turns taps into pickups while switched on. ToggleState and Start subscribe to the input
 * manager's touch event, and each touch casts a ray from the main camera to find goods. listening_
 * tracks the actual subscription, so Start does not subscribe again after an earlier ToggleState.
 */
#include "game/economy/CollectSeaGoods.h"

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/economy/NestCollectibleGoods.h"

namespace game {

void CollectSeaGoods::Start() {
  if (currentState) Listen();
}

void CollectSeaGoods::OnDestroy() {
  StopListening();
}

void CollectSeaGoods::ToggleState(bool state) {
  if (state == currentState) return;
  currentState = state;
  if (state)
    Listen();
  else
    StopListening();
}

void CollectSeaGoods::Listen() {
  if (listening_) return;
  InputManager* input = InputManager::instance.Get();
  if (!input) return;
  input_ = input;
  listener_ = input->TouchStartEvent.Add(this, &CollectSeaGoods::OnTouchStart);
  listening_ = true;
}

void CollectSeaGoods::StopListening() {
  if (!listening_) return;
  listening_ = false;
  // Removes the handler from the manager it was added to, even if another has since become the
  // instance; one that is already gone needs no removal.
  if (InputManager* input = input_.Get()) input->TouchStartEvent.Remove(listener_);
  input_ = nullptr;
}

void CollectSeaGoods::OnTouchStart(InputManager::TouchData data) {
  const engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  // Touch positions are in screen widths on both axes.
  const engine::Vec2 pixels =
      engine::Vec2(data.currentPos) * static_cast<float>(engine::Camera::pixelWidth());
  const engine::Ray ray = cam->ScreenPointToRay(pixels);
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(ray.origin, ray.direction, engine::Physics::kInfinity, hit)) return;
  // The goods component is looked for on the parent of the collider that was hit, so a collider
  // without a parent collects nothing.
  const engine::Transform* parent = hit.collider ? hit.collider->transform().parent() : nullptr;
  if (!parent) return;
  if (NestCollectibleGoods* goods = parent->gameObject().GetComponent<NestCollectibleGoods>())
    goods->Collect();
}

}  // namespace game
