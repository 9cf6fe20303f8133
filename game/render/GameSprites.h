// GameSprites: the game's painted icons in the engine's SpriteRegistry — the doubloon, the goods
// crate, the skull, the advertisement's play mark and the busy captain's fish, pot and wheel —
// which content and rich text (<sprite="doubloon">) name.
#pragma once

#include "engine/ui/draw/SpriteRegistry.h"

namespace game {

struct GameSprites {
  engine::ui::SpriteId doubloon, goods, skull, adPlay, fish, pot, helm;
};

// Registers the sprites on the first call (before any content loads) and returns their ids;
// later calls return the same.
const GameSprites& RegisterSprites();

}  // namespace game
