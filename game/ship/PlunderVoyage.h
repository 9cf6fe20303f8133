// PlunderVoyage: a plunder island on a voyage. When the ship touches it, a live copy of its
// islands and collectibles is laid out; once the ship has stopped, the swim surfaces open and
// the bandits are told where to spawn; when the ship sails on, the copy sinks away.
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/ship/BaseVoyage.h"

namespace engine {
class Collider;
}

namespace game {

class PlunderVoyage : public BaseVoyage {
  ENGINE_COMPONENT(PlunderVoyage)

 public:
  // Layer of the island colliders inside the holder.
  static constexpr int kIslandLayer = 21;
  static constexpr float kSinkDepth = 10.0f;
  static constexpr float kSinkDuration = 2.0f;
  static constexpr float kDestroyDelay = 3.0f;

  // Whether the live holder has islands left / right of its centre.
  bool hasIslandOnLeft = false;
  bool hasIslandOnRight = false;
  // Template of the spot's collectibles, islands and their colliders; kept inactive.
  engine::Ref<engine::GameObject> collectibleHolder;
  // Walkable water, open only while plundering.
  std::vector<engine::Ref<engine::GameObject>> swimSurfaces;
  // The live copy of collectibleHolder, or none.
  engine::Ref<engine::GameObject> clonedHolder;
  // The live holder's transform, once the ship has stopped here.
  engine::Event<engine::Transform&> PlunderStartedEvent;

  void Fields(engine::FieldVisitor& v) override {
    v("hasIslandOnLeft", hasIslandOnLeft);
    v("hasIslandOnRight", hasIslandOnRight);
    v("collectibleHolder", collectibleHolder);
    v("swimSurfaces", swimSurfaces);
  }

  void Awake() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void OnPlunderEntered();
  void OnPlunderLeft();
  void SetSwimSurfaces(bool state);
  void StopListening();
  // The water's tiles round the island as they will lie at the stop, a tile each frame of the
  // ship's slowing, so the stop finds them built.
  engine::Routine BuildGroundAhead();

  engine::RoutineHandle groundAhead_;
  bool listening_ = false;
};

}  // namespace game
