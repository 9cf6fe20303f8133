// LevelManager: sends the day milestones to the attribution service.
#pragma once

#include "game/core/MonoSingleton.h"

namespace game {

class LevelManager : public MonoSingleton<LevelManager> {
  ENGINE_COMPONENT(LevelManager)

 public:
  // Called once at the end of every voyage's travel, after the day count has grown.
  void TrackDayCycle();
  // The milestone token of a day, or null for days without one.
  static const char* TokenForDay(int day);
};

}  // namespace game
