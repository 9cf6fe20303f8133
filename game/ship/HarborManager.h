// HarborManager: the harbor the ship moors at after every voyage. Its rigid body is what the
// ship's trigger knows the harbor by; its quay is walkable and its bridges are out only while
// the ship lies moored.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/MonoSingleton.h"

namespace game {

class HarborBridgeController;

class HarborManager : public MonoSingleton<HarborManager> {
  ENGINE_COMPONENT(HarborManager)

 public:
  // The mooring point: the active ship's harbor anchor point is brought onto it.
  engine::Ref<engine::Transform> shipAnchorPoint;
  // The quay's walkable surfaces.
  engine::Ref<engine::GameObject> walkingSurfaceParent;
  // Found among the harbor's descendants when created.
  engine::Ref<HarborBridgeController> bridgeController;

  void Fields(engine::FieldVisitor& v) override {
    v("shipAnchorPoint", shipAnchorPoint);
    v("walkingSurfaceParent", walkingSurfaceParent);
  }

  void Awake() override;
  void Start() override;

  // The harbor goes 70 units ahead of the ship, for the ship to sail into at the voyage's end.
  void PlaceHarborAtFront();
  void ToggleSurface(bool state);

 private:
  void OnHarborEntered();
  void OnHarborLeft();
  // At load, the deck's mesh with the quay and the gangway as the first mooring will want it, so
  // the mooring takes it from the surface's store.
  engine::Routine BuildMooringAhead();
};

}  // namespace game
