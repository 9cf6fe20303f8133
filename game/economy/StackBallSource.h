// StackBallSource: an endless pile of cannonballs on deck.
#pragma once

#include "game/economy/BaseBallSource.h"

namespace game {

class StackBallSource : public BaseBallSource {
  ENGINE_COMPONENT(StackBallSource)

 public:
  void Fields(engine::FieldVisitor& v) override { SourceFields(v); }

  bool HasBalls() override { return true; }
  void RemoveBall() override {}
};

}  // namespace game
