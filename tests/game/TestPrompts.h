// The stage's prompt canvas reduced to the kinds a test needs: one prompt per kind on a screen
// canvas, each with the canvas group that fades it and a button with a real box for a finger to tap,
// below an interaction canvas manager.
#pragma once

#include <initializer_list>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"

namespace gametest {

// The prompts stand in a column down the middle of the screen, one kind below the other, so none
// covers another. With no main camera in a scene, a prompt lent with a spot to follow stays there.
inline game::InteractionCanvasManager* BuildPrompts(
    std::initializer_list<game::InteractionCanvasManager::InteractionType> kinds) {
  engine::GameObject* root = engine::GameObject::Create("Prompts");
  root->SetActive(false);
  root->AddComponent<engine::ui::Canvas>();
  auto* manager = root->AddComponent<game::InteractionCanvasManager>();
  float y = 400;
  for (game::InteractionCanvasManager::InteractionType kind : kinds) {
    engine::GameObject* go = engine::GameObject::Create(engine::EnumName(kind), &root->transform());
    auto* box = go->AddComponent<engine::ui::RectTransform>();
    box->anchoredPosition = {0, y};
    box->sizeDelta = {420, 200};
    y -= 300;
    go->AddComponent<engine::ui::CanvasGroup>();
    go->AddComponent<game::InteractionCanvasController>()->interactionType = kind;
    engine::GameObject* button = engine::GameObject::Create("Button", &go->transform());
    button->AddComponent<engine::ui::RectTransform>()->sizeDelta = {360, 160};
    button->AddComponent<engine::ui::Image>();
    button->AddComponent<engine::ui::Button>();
  }
  root->SetActive(true);
  return manager;
}

}  // namespace gametest
