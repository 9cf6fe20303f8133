/*
 * Subscribes a deck object to the visibility event of its chosen limit and passes each change on,
 * reversed if asked, to the subclass that does the switching.
 */
#include "game/ship/BaseVisibilityController.h"

#include "engine/core/GameObject.h"
#include "game/ship/ShipVisibilityManager.h"

namespace game {

void BaseVisibilityController::Start() {
  if (isIgnored) return;
  ShipVisibilityManager* manager = ShipVisibilityManager::instance.Get();
  if (!manager) return;
  auto& changed = targetVisibilityLimit == VisibilityLimit::Lower ? manager->LowerVisibilityChangedEvent
                                                                  : manager->UpperVisibilityChangedEvent;
  changed.Add(this, &BaseVisibilityController::OnVisibilityChanged);
  subscribed_ = true;
  // The event reports changes only, so the present state is applied by hand once.
  OnVisibilityChanged(manager->IsVisible(targetVisibilityLimit));
}

void BaseVisibilityController::OnDestroy() {
  if (!subscribed_) return;
  if (ShipVisibilityManager* manager = ShipVisibilityManager::instance.Get()) {
    // Removed from both events, so a limit changed after Start leaves no subscription behind.
    manager->UpperVisibilityChangedEvent.Remove(this, &BaseVisibilityController::OnVisibilityChanged);
    manager->LowerVisibilityChangedEvent.Remove(this, &BaseVisibilityController::OnVisibilityChanged);
  }
}

void GameObjectVisibilityController::VisibilityChanged(bool visible) {
  gameObject().SetActive(visible);
}

void RendererVisibilityController::Awake() {
  mr = GetComponent<engine::Renderer>();
}

void RendererVisibilityController::VisibilityChanged(bool visible) {
  // Without a renderer on the object, mr is empty and changes have no effect.
  if (engine::Renderer* renderer = mr.Get()) renderer->SetEnabled(visible);
}

}  // namespace game
