// MagazineCanvasManager: the ball counter of the captain's swivel cannon, shown while he mans it:
// the cannon updates it every frame it fires from the magazine, and it goes once those updates stop.
#pragma once

#include <cstdint>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/MonoSingleton.h"

namespace game {

class MagazineCanvasManager : public MonoSingleton<MagazineCanvasManager> {
  ENGINE_COMPONENT(MagazineCanvasManager)

 public:
  engine::Ref<engine::ui::Text> magazineText;
  // The counter's group on the same object: its alpha shows or hides it.
  engine::Ref<engine::ui::CanvasGroup> group;

  void Fields(engine::FieldVisitor& v) override { v("magazineText", magazineText); }
  void Awake() override;
  void Update() override;

  // Shows "count/capacity"; the text is rebuilt only when a number changes.
  void UpdateMagazineText(int magazineCount, int magazineCapacity);
  bool IsShown() const;

 private:
  void SetShown(bool shown);
  int count_ = -1;
  int capacity_ = -1;
  uint64_t updatedFrame_ = 0;
  bool shown_ = false;
};

}  // namespace game
