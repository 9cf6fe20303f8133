/*
 * Copies a scene's physics settings into the world-wide Physics state when the object wakes. Names
 * go in first because the ignored pairs are then looked up by name. A pair with an unknown name is
 * logged and skipped without stopping the rest.
 */
#include "engine/physics/PhysicsSettings.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace engine {

void PhysicsSettings::Fields(FieldVisitor& v) {
  v("layerNames", layerNames);
  v("ignoredCollisions", ignoredCollisions);
  v("gravity", gravity);
  v("queriesHitTriggers", queriesHitTriggers);
}

void PhysicsSettings::Awake() {
  if (layerNames.size() > static_cast<size_t>(Physics::kLayerCount))
    LogError(gameObject().Path() + ": PhysicsSettings names " + std::to_string(layerNames.size()) +
             " layers; there are 32");
  // Entries past layer 31 are dropped. With {"", "Water"}, layer 0 keeps its name and layer 1
  // becomes "Water".
  for (size_t i = 0; i < layerNames.size() && i < static_cast<size_t>(Physics::kLayerCount); ++i)
    if (!layerNames[i].empty()) Physics::SetLayerName(static_cast<int>(i), layerNames[i]);
  for (const LayerPair& p : ignoredCollisions) {
    int a = Physics::NameToLayer(p.a);
    int b = Physics::NameToLayer(p.b);
    if (a < 0 || b < 0) {
      LogError(gameObject().Path() + ": PhysicsSettings ignores an unknown layer \"" + (a < 0 ? p.a : p.b) +
               "\"");
      continue;
    }
    Physics::IgnoreLayerCollision(a, b);
  }
  Physics::SetGravity(gravity);
  Physics::SetQueriesHitTriggers(queriesHitTriggers);
}

}  // namespace engine
