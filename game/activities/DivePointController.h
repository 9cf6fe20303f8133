// DivePointController: a place at the ship's side where, at a plunder stop, the captain jumps over
// the rail into the sea toward the island, or climbs back aboard from the water.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

class InteractionCanvasController;
class PlayerCollisionSignaller;
class PlayerShipManager;

class DivePointController : public engine::Component {
  ENGINE_COMPONENT(DivePointController)

 public:
  // How far from the jump's landing some walkable ground must be for the jump to be offered.
  static constexpr float kLandingReach = 2.0f;

  // True: the way back aboard from the water or the island; false: from the ship into the sea.
  bool fromSea = false;
  // Holds the point's trigger; active only during a plunder stop.
  engine::Ref<engine::GameObject> colliderCradle;
  // Where the jump lands across (x) and in height (y); along the ship it lands where the captain is.
  engine::Ref<engine::Transform> jumpTarget;
  // The prompt's caption at this point ("DIVE" over the rail, "CLIMB" from the water); empty keeps
  // the prompt's own.
  std::string promptLabel;
  engine::Ref<PlayerCollisionSignaller> collisionSignaller;
  engine::Ref<InteractionCanvasController> interaction;

  void Fields(engine::FieldVisitor& v) override {
    v("fromSea", fromSea);
    v("colliderCradle", colliderCradle);
    v("jumpTarget", jumpTarget);
    v("promptLabel", promptLabel);
  }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  // The prompt's action and status.
  void Jump();
  bool IsValid() const;

 private:
  void OnPlayerEntered();
  void OnPlayerExited();
  void OnPlunderEntered();
  void OnPlunderLeft();
  void SetCradle(bool shown);
  void HidePrompt();
  // The landing on the walkable areas, or false when no ground is near it.
  bool Landing(engine::Vec3& landing) const;

  engine::Ref<PlayerShipManager> ship_;
};

}  // namespace game
