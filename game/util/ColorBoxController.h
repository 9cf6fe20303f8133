// ColorBoxController: a group of objects (the ship, the sea) the debug tools flash as one
// in a signal colour, so it stands out in recordings.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "game/util/ColorOverride.h"

namespace game {

class ColorBoxController : public engine::Component {
  ENGINE_COMPONENT(ColorBoxController)

 public:
  // Every mesh and skinned mesh renderer below this object, inactive ones too, taken when created.
  std::vector<engine::Ref<engine::Renderer>> renderers;

  void Awake() override;

  // Lights the pulse of every renderer in the override's colour; Default puts it out (white).
  // Writes each renderer's own material copy, so the shared materials, which objects outside
  // the group draw with too, stay as they are.
  void SetColorOverride(ColorOverride cOverride);
};

}  // namespace game
