/*
 * Runs a timed loop that drops map parts ahead of the ship. StartSpawning launches the routine,
 * which makes a part, waits a random time and repeats; StopSpawning ends it and clears the parts
 * away. The spawner's own children serve as the list of what was spawned, so nothing else should
 * be parented to it.
 */
#include "game/economy/CollectibleSpawner.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "game/core/Role.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/util/ContentBounds.h"

namespace game {

void CollectibleSpawner::Fields(engine::FieldVisitor& v) {
  v("mapPrefab", mapPrefab);
  v("minSpawn", minSpawn);
  v("maxSpawn", maxSpawn);
}

void CollectibleSpawner::Awake() {
  Register();
  // A duplicate is already on its way out after Register, and Take replaces the earlier player, so
  // letting it through would push out the registered spawner.
  if (!IsStray()) Role<LookoutSpawner>::Take(*this);
}

void CollectibleSpawner::StartSpawning() {
  // A second loop would lose the first one's handle, and that one could never be stopped.
  if (IsSpawning()) return;
  StartRoutine(spawnRoutine, SpawnLoop());
}

void CollectibleSpawner::StopSpawning() {
  if (!IsSpawning()) return;
  // The loop ends before the children are cleared, so it adds no further part.
  StopRoutine(spawnRoutine);
  const engine::Transform& self = transform();
  for (int i = 0; i < self.childCount(); ++i) engine::Destroy(&self.GetChild(i)->gameObject());
  spawnRoutine = {};
}

engine::Routine CollectibleSpawner::SpawnLoop() {
  co_await engine::WaitSeconds(kFirstSpawnDelay);
  while (true) {
    SpawnMapPart();
    co_await engine::WaitSeconds(engine::Random::Range(minSpawn, maxSpawn));
  }
}

engine::GameObject* CollectibleSpawner::SpawnMapPart() {
  const engine::GameObject* prefab = mapPrefab.Get();
  if (!prefab) return nullptr;
  // Parented here so that StopSpawning can find it.
  engine::GameObject* part = engine::Engine::Current().Instantiate(*prefab, transform().position(),
                                                                   engine::Quat(1, 0, 0, 0), &transform());
  part->SetActive(true);
  engine::Transform& t = part->transform();
  WorldTransformExtensions::PlaceTransformInFrontOfShip(t);
  // Adds the sideways offset to the place just set, so this must follow the placing ahead of the
  // ship.
  WorldTransformExtensions::SetWorldLocalPosition(
      t, WorldTransformExtensions::GetWorldLocalPosition(t) + GetRandomPosition());
  return part;
}

engine::Vec3 CollectibleSpawner::GetRandomPosition() {
  const float side = engine::Random::value() < 0.5f ? -1.0f : 1.0f;
  return engine::Vec3(kSideOffset * side, 0, 0);
}

void CollectibleSpawner::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // The spawner waits a drawn time between spawns: a wait of no time would spawn every frame.
  bounds::Seconds(problems, "minSpawn", minSpawn, true);
  // Both bounds are checked alone and then against each other, since the pause is drawn between
  // them.
  bounds::Seconds(problems, "maxSpawn", maxSpawn, true);
  if (minSpawn > maxSpawn) problems.push_back({"maxSpawn", "must be at least minSpawn"});
}

}  // namespace game
