// CollectibleSpawner: while the captain looks out from the crow's nest, floating map parts with goods
// keep appearing far ahead of the ship and off to one side; they hang under the spawner, which rides
// the world anchor, so they stream past the ship. It is the captain's LookoutSpawner.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "game/core/MonoSingleton.h"
#include "game/player/Lookout.h"

namespace game {

class CollectibleSpawner : public MonoSingleton<CollectibleSpawner>, public LookoutSpawner {
  ENGINE_COMPONENT(CollectibleSpawner)

 public:
  static constexpr float kFirstSpawnDelay = 1.75f;
  // A part is always this far to the left or to the right of the spawner.
  static constexpr float kSideOffset = 70.0f;

  // A floating map part holding one NestCollectibleGoods.
  engine::Ref<engine::GameObject> mapPrefab;
  // Bounds of the pause between spawns, seconds.
  float minSpawn = 1;
  float maxSpawn = 2;
  engine::RoutineHandle spawnRoutine;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Starts the spawn loop; while it runs, a second start does nothing.
  void StartSpawning() override;
  // While the loop runs: ends it and destroys every spawned part. Otherwise nothing.
  void StopSpawning() override;
  bool IsSpawning() const { return IsRoutineRunning(spawnRoutine); }
  // One part, kAheadOfShip ahead of the ship and kSideOffset to one side; null without a template.
  engine::GameObject* SpawnMapPart();
  // (±kSideOffset, 0, 0), either sign with even odds.
  static engine::Vec3 GetRandomPosition();

 private:
  engine::Routine SpawnLoop();
};

}  // namespace game
