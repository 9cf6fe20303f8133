// VictoryCanvasManager: the panel after a won sea battle, where the treasure is claimed plainly or
// multiplied by a rewarded advertisement.
#pragma once

#include "engine/core/Event.h"
#include "game/core/MonoSingleton.h"

namespace game {

class VictoryCanvasManager : public MonoSingleton<VictoryCanvasManager> {
  ENGINE_COMPONENT(VictoryCanvasManager)

 public:
  int rwMultiplier = 3;
  int lastTreasure = 0;
  // Raised once the treasure is claimed and the panel is finished.
  engine::Event<> PanelDoneEvent;

  void Show(int treasure) { lastTreasure = treasure; }
};

}  // namespace game
