/*
 * Turns part of a counter into a coin that stands for it. RequestResource finds the counter and
 * the coin template, spends what it can, then takes a coin from a pool or makes one, and loads the
 * amount onto it. The coin is only placed here; its flight starts with its own MoveToUpgradeArea.
 */
#include "game/economy/ResourceSpender.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/economy/ResourceManager.h"
#include "game/util/Pool.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

namespace game {

void ResourceSpender::Fields(engine::FieldVisitor& v) {
  v("visualSpawnPos", visualSpawnPos);
  v("resourcePrefabs", resourcePrefabs);
}

ResourceVisual* ResourceSpender::GetPrefab(ResourceController::ResourceType resourceType) const {
  // The first entry of the type with a usable template wins; entries with an empty one are passed
  // over.
  for (const ResourcePrefab& p : resourcePrefabs)
    if (p.resourceType == resourceType && p.visualPrefab) return p.visualPrefab.Get();
  return nullptr;
}

ResourceVisual* ResourceSpender::RequestResource(ResourceController::ResourceType resourceType, int amount) {
  ResourceManager* manager = ResourceManager::instance.Get();
  ResourceController* counter = manager ? manager->GetController(resourceType) : nullptr;
  ResourceVisual* prefab = GetPrefab(resourceType);
  // Both lookups come before the spending, so a missing counter or template costs the player
  // nothing.
  if (!counter || !prefab) return nullptr;
  // Asked for 50 with 30 in the counter, this pays 30, and one coin carries it all. Callers must
  // read carriedAmount and not assume the full request.
  const int n = std::min(counter->GetResource(), amount);
  if (n <= 0 || !counter->SpendResource(n)) return nullptr;
  const engine::Transform* spawn = visualSpawnPos.Get();
  const engine::Vec3 origin = spawn ? spawn->position() : transform().position();
  const engine::Vec3 offset(engine::Random::Range(-kSpawnSpread, kSpawnSpread), 0,
                            engine::Random::Range(-kSpawnSpread, kSpawnSpread));
  // A pooled coin when the stage pools them (they are paid out many at a time), else a fresh copy.
  engine::GameObject* copy = nullptr;
  if (Pool* pool = PoolingManager::PoolFor(prefab->gameObject()))
    if (StandardPoolable* pooled = pool->Request(origin + offset, prefab->transform().localRotation()))
      copy = &pooled->gameObject();
  if (!copy) {
    copy = engine::Instantiate(prefab->gameObject());
    copy->transform().SetPosition(origin + offset);
    // The template may be inactive, and its copy would be too.
    copy->SetActive(true);
  }
  auto* coin = copy->GetComponent<ResourceVisual>();
  coin->carriedAmount = n;
  return coin;
}

}  // namespace game
