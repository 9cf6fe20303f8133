// MagazineCanvasManager: the ball counter of the captain's swivel cannon while he mans it.
#pragma once

#include "game/core/MonoSingleton.h"

namespace game {

class MagazineCanvasManager : public MonoSingleton<MagazineCanvasManager> {
  ENGINE_COMPONENT(MagazineCanvasManager)

 public:
  void UpdateMagazineText(int /*magazineCount*/, int /*magazineCapacity*/) {}
};

}  // namespace game
