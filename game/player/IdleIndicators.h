// IdleIndicators: the screen's sign of what the captain is busy with while he is parked at the
// fishing spot, the galley or the helm. The screens play this role (game/core/Role.h).
#pragma once

#include "engine/core/Fields.h"

namespace game {

class IdleIndicators {
 public:
  enum class Kind { Fishing = 0, Cooking = 1, Helming = 2 };

  virtual ~IdleIndicators() = default;
  // Shows the indicators of `kind`, pulsing; an earlier pulse ends first.
  virtual void Show(Kind kind) = 0;
  // Ends the pulse and fades every indicator out.
  virtual void Hide() = 0;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::IdleIndicators::Kind, "Fishing", "Cooking", "Helming");
