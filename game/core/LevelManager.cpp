/*
 * Maps the current day to a fixed token and sends it as an attribution event; days without a
 * token, including all after 50, send nothing.
 */
#include "game/core/LevelManager.h"

#include "engine/services/Services.h"
#include "game/core/DayOfPlay.h"

namespace game {

const char* LevelManager::TokenForDay(int day) {
  switch (day) {
    case 10: return "m3kq8z";
    case 20: return "w9ty2c";
    case 30: return "h4vn6r";
    case 40: return "p8ej3s";
    case 50: return "x2bd9g";
    default: return nullptr;
  }
}

void LevelManager::TrackDayCycle() {
  if (const char* token = TokenForDay(CurrentDay())) engine::Services::Attribution().TrackEvent(token);
}

}  // namespace game
