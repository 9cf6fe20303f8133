// BaseBallSource: a ship part where cannonballs are fetched during a battle. Bought on its area or
// found bought (a source without an area is bought from the start), it opens itself to the ball
// fetchers; switched off, it closes again. The captain uses it as his CannonballSource.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "game/economy/BaseShipPart.h"
#include "game/player/CannonballHandling.h"

namespace game {

class BaseBallSource : public BaseShipPart, public CannonballSource {
 public:
  static constexpr const char* kTypeName = "BaseBallSource";

  // Where a crew member stands to take balls.
  engine::Ref<engine::Transform> ballPickupLocation;

  // Raised when a source opens and when an open one closes; the cannons' registry follows these, so a
  // source never needs to know whether that registry exists yet.
  static inline engine::Event<BaseBallSource&> SourceActivatedEvent;
  static inline engine::Event<BaseBallSource&> SourceDeactivatedEvent;

  // Bought just now: reported with the day, then opened.
  void PartEnabled() override;
  // Found bought when the ship was built.
  void PartLoaded() override;
  void Activate();
  bool IsActivated() const { return activated_; }

  void OnDisable() override;

 protected:
  void SourceFields(engine::FieldVisitor& v) {
    PartFields(v);
    v("ballPickupLocation", ballPickupLocation);
  }

 private:
  bool activated_ = false;
};

}  // namespace game
