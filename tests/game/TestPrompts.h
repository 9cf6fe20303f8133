// The stage's prompt canvas reduced to the kinds a test needs: one prompt per kind, each with the
// canvas group that fades it and a button to tap, below an interaction canvas manager.
#pragma once

#include <initializer_list>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"

namespace gametest {

inline game::InteractionCanvasManager* BuildPrompts(
    std::initializer_list<game::InteractionCanvasManager::InteractionType> kinds) {
  engine::GameObject* root = engine::GameObject::Create("Prompts");
  root->SetActive(false);
  root->AddComponent<engine::ui::Canvas>();
  auto* manager = root->AddComponent<game::InteractionCanvasManager>();
  for (game::InteractionCanvasManager::InteractionType kind : kinds) {
    engine::GameObject* go = engine::GameObject::Create(engine::EnumName(kind), &root->transform());
    go->AddComponent<engine::ui::CanvasGroup>();
    go->AddComponent<game::InteractionCanvasController>()->interactionType = kind;
    engine::GameObject::Create("Button", &go->transform())->AddComponent<engine::ui::Button>();
  }
  root->SetActive(true);
  return manager;
}

}  // namespace gametest
