/*
 * Compares the player ship's movement state with isPlaying each frame and starts or stops the
 * collected effects only when the two differ. No ship manager counts as not voyaging.
 */
#include "game/ship/ShipMovementFX.h"

#include "engine/core/GameObject.h"
#include "game/ship/PlayerShipManager.h"

namespace game {

void ShipMovementFX::Awake() {
  effects_.clear();
  const engine::Transform* container = FXContainer.Get();
  if (!container) return;
  std::vector<engine::ParticleSystem*> found;
  container->gameObject().GetComponentsInChildren(found, true);
  effects_.assign(found.begin(), found.end());
}

void ShipMovementFX::Update() {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const bool voyaging = ship && ship->movementState == PlayerShipManager::ShipMovementState::Voyaging;
  // Without this early return Play or Stop would be called on each effect every frame instead of
  // once per change.
  if (voyaging == isPlaying) return;
  for (const engine::Ref<engine::ParticleSystem>& ref : effects_) {
    engine::ParticleSystem* fx = ref.Get();
    if (!fx) continue;
    // Each one on its own: the list already holds the children.
    if (voyaging)
      fx->Play(false);
    else
      fx->Stop(false);
  }
  isPlaying = voyaging;
}

}  // namespace game
