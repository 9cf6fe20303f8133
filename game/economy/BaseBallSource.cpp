/*
 * Tells listeners when a ball source opens and closes. Both part hooks lead to Activate, and
 * activated_ makes the two events alternate, however often either side is called.
 */
#include "game/economy/BaseBallSource.h"

#include "engine/services/Services.h"
#include "game/core/DayOfPlay.h"

namespace game {

void BaseBallSource::PartEnabled() {
  engine::Services::Publisher().Event("ball_source_opened", CurrentDay());
  Activate();
}

void BaseBallSource::PartLoaded() {
  Activate();
}

void BaseBallSource::Activate() {
  if (activated_) return;
  activated_ = true;
  SourceActivatedEvent.Raise(*this);
}

void BaseBallSource::OnDisable() {
  if (!activated_) return;
  activated_ = false;
  SourceDeactivatedEvent.Raise(*this);
}

}  // namespace game
