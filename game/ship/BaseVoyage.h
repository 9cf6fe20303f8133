// BaseVoyage: what every voyage area (a plunder island, a sea battle) is, so the ship and the
// voyage segments can tell an area apart from the rest of the sea content.
#pragma once

#include "engine/core/Component.h"

namespace game {

class BaseVoyage : public engine::Component {
  ENGINE_COMPONENT(BaseVoyage)
};

}  // namespace game
