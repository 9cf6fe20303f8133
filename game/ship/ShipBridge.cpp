#include "game/ship/ShipBridge.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/physics/Collider.h"

namespace game {

void ShipBridge::Awake() {
  std::vector<BramoMaterialOverrider*> found;
  gameObject().GetComponentsInChildren<BramoMaterialOverrider>(found, true);
  overriders.assign(found.begin(), found.end());
  fades_.resize(overriders.size());
}

void ShipBridge::Hide() {
  SetOut(false);
}

void ShipBridge::Show() {
  SetOut(true);
}

void ShipBridge::SetOut(bool out) {
  fades_.resize(overriders.size());
  for (size_t i = 0; i < overriders.size(); ++i) {
    BramoMaterialOverrider* overrider = overriders[i].Get();
    if (!overrider) continue;
    if (engine::Collider* collider = overrider->GetComponent<engine::Collider>()) collider->SetEnabled(out);
    // The walkable areas are rebuilt right after the bridge goes out or in, so the plank's
    // ground follows at once while its looks fade.
    if (auto* source = overrider->GetComponent<engine::NavMeshSource>()) source->SetEnabled(out);
    fades_[i].Kill();
    fades_[i] = overrider->AnimateAlpha(out ? 1.0f : 0.0f, kFadeDuration);
  }
}

}  // namespace game
