/*
 * Gathers the prompts below this object once, on creation, and finds one by its kind with a linear
 * search.
 */
#include "game/activities/InteractionCanvasManager.h"

#include "engine/core/GameObject.h"
#include "game/activities/InteractionCanvasController.h"

namespace game {

void InteractionCanvasManager::Awake() {
  Register();
  if (IsStray()) return;
  std::vector<InteractionCanvasController*> found;
  gameObject().GetComponentsInChildren(found, true);
  controllers.assign(found.begin(), found.end());
}

InteractionCanvasController* InteractionCanvasManager::GetInteraction(InteractionType type) const {
  for (const auto& ref : controllers)
    if (InteractionCanvasController* c = ref.Get(); c && c->interactionType == type) return c;
  // Reached also when the prompt of that kind has been destroyed, so callers must handle null.
  return nullptr;
}

}  // namespace game
