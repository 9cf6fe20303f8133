/*
 * Tells whether a press would reach a UI element by casting at a screen point and looking at what
 * is on top. CheckPress runs its tests in turn and reports the first that fails; CheckEnabledPress
 * adds the greyed-out test once those have passed. IsFreeTouchSpot uses the same cast to look for
 * the joystick's surface instead.
 */
#include "game/bot/ButtonFinder.h"

#include <array>

#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/input/TouchSurface.h"

namespace game::bot {

bool CentreOf(const engine::GameObject& element, engine::Vec2& centre) {
  const auto* rect = element.GetComponent<engine::ui::RectTransform>();
  if (!rect) return false;
  const engine::ui::RectLayout layout = rect->ComputeLayout();
  if (!layout.canvas || layout.canvas->renderMode != engine::ui::CanvasRenderMode::ScreenSpaceOverlay)
    return false;
  std::array<engine::Vec3, 4> corners;
  rect->GetWorldCorners(corners);
  // The midpoint of two opposite corners is the centre even when the box is turned.
  centre = engine::Vec2((corners[0] + corners[2]) * 0.5f);
  return true;
}

bool IsTopmostAt(const engine::GameObject& element, engine::Vec2 at) {
  const engine::ui::Graphic* top = engine::ui::EventSystem::Current().Raycast(at);
  // Climbs from the graphic that was hit through its ancestors, since the cast may meet a button's
  // label rather than the button; with no hit the loop is skipped.
  for (const engine::Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
    if (&t->gameObject() == &element) return true;
  return false;
}

bool IsFreeTouchSpot(engine::Vec2 at) {
  const engine::ui::Graphic* top = engine::ui::EventSystem::Current().Raycast(at);
  return top && top->gameObject().GetComponent<TouchSurface>() != nullptr;
}

PressCheck CheckPress(const engine::GameObject& element, engine::Vec2& centre) {
  if (!element.activeInHierarchy()) return PressCheck::Inactive;
  if (!CentreOf(element, centre)) return PressCheck::NotOnScreenCanvas;
  const engine::Vec2 screen = engine::Screen::size();
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y)
    return PressCheck::OffScreen;
  if (engine::ui::CanvasGroup::Resolve(element).alpha < 0.5f) return PressCheck::FadedOut;
  // Asked separately because IsTopmostAt gives false both for a miss and for another element on
  // top, and the two are reported differently.
  if (!engine::ui::EventSystem::Current().Raycast(centre)) return PressCheck::NothingThere;
  return IsTopmostAt(element, centre) ? PressCheck::Pressable : PressCheck::Covered;
}

PressCheck CheckEnabledPress(const engine::GameObject& element, engine::Vec2& centre) {
  const PressCheck check = CheckPress(element, centre);
  if (check != PressCheck::Pressable) return check;
  const auto* selectable = element.GetComponent<engine::ui::Selectable>();
  // An element without a Selectable has nothing to grey out, so it stays Pressable.
  return selectable && !selectable->IsInteractable() ? PressCheck::Disabled : PressCheck::Pressable;
}

}  // namespace game::bot
