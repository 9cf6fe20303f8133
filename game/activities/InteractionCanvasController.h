// InteractionCanvasController: the on-screen prompt of one kind of interaction. A spot
// lends it an action and a status while the captain stands in the spot's area; the
// prompt fades in, asks the status every frame and runs the action when tapped.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/activities/InteractionCanvasManager.h"

namespace engine {
class Transform;
namespace ui {
class Button;
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class InteractionCanvasController : public engine::Component {
  ENGINE_COMPONENT(InteractionCanvasController)

 public:
  using InteractionType = InteractionCanvasManager::InteractionType;
  using InteractionCallbackDelegate = std::function<void()>;
  using InteractionStatusDelegate = std::function<bool()>;
  using InteractionEventsDelegate = std::function<void(InteractionCanvasController&)>;

  static constexpr float kFadeRate = 15;
  // The button takes presses only once the prompt is this far faded in.
  static constexpr float kTouchableAlpha = 0.99f;

  engine::Ref<engine::ui::CanvasGroup> canvas;  // when unset, the first group below, taken when created
  InteractionType interactionType = InteractionType::Dive;
  // Added to the lending spot's position (world units) where a spot gives one to float over.
  engine::Vec3 followOffset{0, 0, 0};

  bool isShown = false;
  float targetAlpha = 0;
  engine::Ref<engine::ui::Button> button;
  // The prompt's caption: when unset, the first text below, taken when created.
  engine::Ref<engine::ui::Text> label;
  InteractionStatusDelegate interactionStatus;
  InteractionCallbackDelegate interactionCallback;

  engine::Event<InteractionCanvasController&> InteractionPerformedEvent;
  engine::Event<InteractionCanvasController&> InteractionHiddenEvent;
  engine::Event<InteractionCanvasController&> InteractionShownEvent;

  // Lends the prompt to `owner` (the spot), replacing whoever showed it before. The action and
  // the status are called only while `owner` lives; a prompt whose owner is gone hides itself.
  // With `anchor`, the prompt floats over that transform (plus followOffset) as the main camera
  // sees it; without, it stays where the content placed it. A null owner is refused.
  void Show(const engine::Object* owner, InteractionCallbackDelegate callback,
            InteractionStatusDelegate status, const engine::Transform* anchor = nullptr);
  // The same with two member functions of the spot: Show(this, &Spot::Act, &Spot::CanAct, &transform()).
  template <std::derived_from<engine::Object> T, class Action, class Status>
  requires std::is_member_function_pointer_v<Action> && std::is_member_function_pointer_v<Status>
  void Show(T* owner, Action action, Status status, const engine::Transform* anchor = nullptr) {
    Show(
        owner, [owner, action] { (owner->*action)(); },
        [owner, status] { return static_cast<bool>((owner->*status)()); }, anchor);
  }
  void Hide();
  // Words the caption for the spot that shows the prompt (one prompt serves spots that read
  // differently, "DIVE" over the rail and "CLIMB" from the water). Rich text as in the content.
  void SetLabel(std::string_view text);
  // The button's click: runs the action only if the spot still allows it at this moment.
  void OnTap();

  // The object the prompt is lent to, while it lives; null when hidden.
  const engine::Object* lender() const;
  // Whether the lender lives and its status allows the action now.
  bool IsActionAllowed() const;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Moves the prompt over its anchor as the main camera sees it. Runs every frame once the
  // cameras have moved, so the prompt never trails the view by a frame.
  void FollowAnchor();

 private:
  engine::ui::RectTransform* rect() const;
  bool HasLiveLender() const;

  engine::RefBase lender_;
  engine::Ref<engine::Transform> anchor_;
  engine::Vec2 homePosition_{0, 0};
  size_t placementIndex_ = static_cast<size_t>(-1);
  friend class InteractionPromptPlacement;
};

}  // namespace game
