/*
 * Counts the balls in a magazine and shows that count through the cradle's children. Adding and
 * removing each keep the count between 0 and maxBallCount, and refresh the display only when it
 * changed.
 */
#include "game/economy/StorageBallSource.h"

#include "engine/core/GameObject.h"
#include "game/util/ContentBounds.h"

namespace game {

void StorageBallSource::Fields(engine::FieldVisitor& v) {
  SourceFields(v);
  v("ballCradle", ballCradle);
  v("maxBallCount", maxBallCount);
}

void StorageBallSource::RemoveBall() {
  if (currentBallCount <= 0) return;
  --currentBallCount;
  UpdateVisual();
}

bool StorageBallSource::AddBall() {
  if (currentBallCount >= maxBallCount) return false;
  ++currentBallCount;
  UpdateVisual();
  return true;
}

void StorageBallSource::UpdateVisual() {
  engine::Transform* cradle = ballCradle.Get();
  // The cradle is only for show: without one the count still works. If the magazine holds more
  // balls than the cradle has children, the extra ones are counted but not seen.
  if (!cradle) return;
  for (int i = 0; i < cradle->childCount(); ++i)
    cradle->GetChild(i)->gameObject().SetActive(i < currentBallCount);
}

void StorageBallSource::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Count(problems, "maxBallCount", maxBallCount, 0, bounds::kMaxObjectCount);
}

}  // namespace game
