/*
 * Measures each sample against the last one that showed headway; once the verdict is Stuck, it
 * stays so until Reset.
 */
#include "game/bot/StuckDetector.h"

namespace game::bot {

StuckDetector::Verdict StuckDetector::Observe(const Sample& s) {
  if (stuck_) return Verdict::Stuck;
  const bool headway = !started_ || s.situation != anchor_.situation || s.earned != anchor_.earned ||
                       s.spent != anchor_.spent ||
                       glm::length(s.position - anchor_.position) > moveTolerance_;
  if (headway) {
    anchor_ = s;
    started_ = true;
    used_ = 0;
    return Verdict::Progressing;
  }
  // With the defaults, idling from 0 gives Recover at 45 and 90 seconds, then Stuck at 135.
  if (s.time - anchor_.time < patience_) return Verdict::Progressing;
  if (used_ < recoveries_) {
    ++used_;
    anchor_.time = s.time;  // a fresh wait for the recovery to show headway
    return Verdict::Recover;
  }
  stuck_ = true;
  return Verdict::Stuck;
}

}  // namespace game::bot
