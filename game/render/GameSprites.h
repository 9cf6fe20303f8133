// GameSprites: the game's painted icons in the engine's SpriteRegistry — the doubloon, the goods
// crate and the skull — which content and rich text (<sprite="doubloon">) name.
#pragma once

#include "engine/ui/draw/SpriteRegistry.h"

namespace game {

struct GameSprites {
  engine::ui::SpriteId doubloon, goods, skull;
};

// Registers the sprites on the first call (before any content loads) and returns their ids;
// later calls return the same.
const GameSprites& RegisterSprites();

}  // namespace game
