// InteractionCanvasManager: holds the on-screen prompts, one per kind of interaction,
// and hands a spot the prompt of its kind.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "game/core/MonoSingleton.h"

namespace game {

class InteractionCanvasController;

class InteractionCanvasManager : public MonoSingleton<InteractionCanvasManager> {
  ENGINE_COMPONENT(InteractionCanvasManager)

 public:
  // The value names are part of the content files that pick a prompt's kind.
  enum class InteractionType {
    Dive = 0,
    Shoot = 1,
    CannonballDiscard = 2,
    Helm = 3,
    Fishing = 4,
    Viewing = 5,
    Landing = 6,
    Cooking = 7,
    Dig = 8,
    CptCannonEnter = 9,
    CptCannonLeave = 10,
  };

  // Every prompt below this object, inactive ones included, gathered when created.
  std::vector<engine::Ref<InteractionCanvasController>> controllers;

  void Awake() override;

  // The first live prompt of that kind, or null.
  InteractionCanvasController* GetInteraction(InteractionType type) const;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::InteractionCanvasManager::InteractionType, "Dive", "Shoot", "CannonballDiscard",
                  "Helm", "Fishing", "Viewing", "Landing", "Cooking", "Dig", "CptCannonEnter",
                  "CptCannonLeave");
