// What the sail pad needs of the screens above it: the "waiting for the crew" sign shown while the
// crew walks aboard, and the victory panel, after which the sail is offered again. The screens play
// these roles (game/core/Role.h).
#pragma once

#include "engine/core/Event.h"

namespace game {

class CrewWaitImage {
 public:
  virtual ~CrewWaitImage() = default;
  virtual void ToggleCrewImage(bool show) = 0;
};

class VictoryPanel {
 public:
  virtual ~VictoryPanel() = default;
  // Raised once the treasure of a won battle is claimed and the panel is finished.
  virtual engine::Event<>& PanelDone() = 0;
};

}  // namespace game
