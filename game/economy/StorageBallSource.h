// StorageBallSource: a cannon's magazine. It is filled, never fetched from; the balls in it show as
// the first children of its cradle.
#pragma once

#include "game/economy/BaseBallSource.h"

namespace game {

class StorageBallSource : public BaseBallSource {
  ENGINE_COMPONENT(StorageBallSource)

 public:
  engine::Ref<engine::Transform> ballCradle;
  int maxBallCount = 4;
  int currentBallCount = 0;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Start() override {
    BaseBallSource::Start();
    UpdateVisual();
  }

  bool HasBalls() override { return false; }
  // One ball fewer, never below none.
  void RemoveBall() override;
  // False when the magazine is full.
  bool AddBall();
  bool StoreBall() override { return AddBall(); }
  // Child i of the cradle is shown exactly when i < the ball count.
  void UpdateVisual();
};

}  // namespace game
