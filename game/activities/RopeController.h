// RopeController: the rope from the crow's nest down to the deck, drawn as a two-point line. Its
// lower end follows the captain's hand while he climbs or slides, and otherwise hangs at rest.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace game {

class RopeController : public engine::Component {
  ENGINE_COMPONENT(RopeController)

 public:
  // The line on the same object, taken when first started.
  engine::Ref<engine::LineRenderer> lr;
  // The fixed top end and the resting lower end.
  engine::Ref<engine::Transform> startPos;
  engine::Ref<engine::Transform> endPos;
  bool RopeInUse = false;
  // Seconds the lower end has followed the hand.
  float ropeTimer = 0;

  void Fields(engine::FieldVisitor& v) override {
    v("startPos", startPos);
    v("endPos", endPos);
  }

  void Start() override;
  void Update() override;

  // The lower end follows the captain's hand for the handler's rope travel time.
  void SetRopePositionToHand();
  // The lower end goes back to rest.
  void SetRopeDefaultPosition();

 private:
  // Sets a point of the line from a world position, in whichever space the line uses.
  void SetPoint(int index, const engine::Vec3& world);
};

}  // namespace game
