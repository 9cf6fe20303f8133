#include "game/activities/InteractionCanvasController.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/IndexedList.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/core/Logger.h"
#include "game/ui/ScreenPlacement.h"
#include "game/util/BramoUtilities.h"

namespace game {

namespace {

// Destroyed counts from the Destroy call on, which for a component also means its object or any
// object above it being destroyed: those are only torn down at the end of the frame.
bool Lives(const engine::Object* o) {
  if (!engine::IsAlive(o)) return false;
  const auto* component = dynamic_cast<const engine::Component*>(o);
  const auto* object = component ? &component->gameObject() : dynamic_cast<const engine::GameObject*>(o);
  for (const engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (t->gameObject().IsDestroying()) return false;
  return true;
}
}  // namespace

// Places the enabled prompts over their anchors in the camera phase. It is created after the
// camera brain, so it runs once the main camera has taken this frame's pose.
class InteractionPromptPlacement final : public engine::EngineModule {
 public:
  InteractionPromptPlacement() { engine::Engine::Current().Module<engine::CameraBrain>(); }

  void Add(InteractionCanvasController* c) {
    engine::ListAdd(prompts_, c, &InteractionCanvasController::placementIndex_);
  }
  void Remove(InteractionCanvasController* c) {
    engine::ListRemove(prompts_, c, &InteractionCanvasController::placementIndex_);
  }

  void OnPhase(engine::FramePhase phase) override {
    if (phase != engine::FramePhase::Camera) return;
    for (size_t i = 0; i < prompts_.size(); ++i) prompts_[i]->FollowAnchor();
  }

 private:
  std::vector<InteractionCanvasController*> prompts_;
};

void InteractionCanvasController::Fields(engine::FieldVisitor& v) {
  v("canvas", canvas);
  v("interactionType", interactionType);
  v("followOffset", followOffset);
  v("label", label);
}

void InteractionCanvasController::Awake() {
  if (!canvas) canvas = GetComponentInChildren<engine::ui::CanvasGroup>(true);
  targetAlpha = 0;
  if (engine::ui::CanvasGroup* group = canvas.Get()) {
    group->alpha = 0;
    group->blocksRaycasts = false;
  }
  button = GetComponentInChildren<engine::ui::Button>(true);
  if (engine::ui::Button* b = button.Get()) b->onClick.Add(this, &InteractionCanvasController::OnTap);
  if (!label) label = GetComponentInChildren<engine::ui::Text>(true);
  if (engine::ui::RectTransform* r = rect()) homePosition_ = r->anchoredPosition;
}

void InteractionCanvasController::SetLabel(std::string_view text) {
  engine::ui::Text* caption = label.Get();
  if (caption && caption->text != text) caption->text = std::string(text);
}

void InteractionCanvasController::Start() {
  if (GameManager* manager = GameManager::instance.Get())
    manager->LevelFailedEvent.Add(this, &InteractionCanvasController::Hide);
}

void InteractionCanvasController::OnEnable() {
  engine::Engine::Current().Module<InteractionPromptPlacement>().Add(this);
}

void InteractionCanvasController::OnDisable() {
  if (auto* placement = engine::Engine::Current().FindModule<InteractionPromptPlacement>())
    placement->Remove(this);
}

void InteractionCanvasController::Show(const engine::Object* owner, InteractionCallbackDelegate callback,
                                       InteractionStatusDelegate status, const engine::Transform* anchor) {
  if (!Lives(owner)) {
    Logger::Log("Prompt '" + name() + "' shown without a live owner; ignored.", Logger::LogLevel::Warning,
                this);
    return;
  }
  isShown = true;
  targetAlpha = 1;
  lender_.Set(owner);
  interactionStatus = std::move(status);
  interactionCallback = std::move(callback);
  anchor_ = anchor;
  if (!anchor_) {
    if (engine::ui::RectTransform* r = rect()) r->anchoredPosition = homePosition_;
  } else {
    FollowAnchor();
  }
  InteractionShownEvent.Raise(*this);
}

void InteractionCanvasController::Hide() {
  if (!isShown) return;
  isShown = false;
  targetAlpha = 0;
  lender_.Reset();
  interactionStatus = nullptr;
  interactionCallback = nullptr;
  // The anchor stays, so the prompt fades out where it was.
  InteractionHiddenEvent.Raise(*this);
}

bool InteractionCanvasController::HasLiveLender() const {
  return Lives(lender_.GetObject());
}

const engine::Object* InteractionCanvasController::lender() const {
  return HasLiveLender() ? lender_.GetObject() : nullptr;
}

bool InteractionCanvasController::IsActionAllowed() const {
  return isShown && HasLiveLender() && interactionStatus && interactionStatus();
}

void InteractionCanvasController::OnTap() {
  if (!isShown) return;
  if (!HasLiveLender()) {
    Hide();
    return;
  }
  // The button reflects the status of the last frame; what counts is the status now.
  if (!interactionStatus || !interactionStatus()) return;
  // A copy: the action usually hides this prompt, which clears the stored one mid-call.
  InteractionCallbackDelegate action = interactionCallback;
  engine::Ref<InteractionCanvasController> self(this);
  if (action) action();
  if (self) InteractionPerformedEvent.Raise(*this);
}

void InteractionCanvasController::LateUpdate() {
  if (isShown && !HasLiveLender()) Hide();
  if (engine::ui::CanvasGroup* group = canvas.Get()) {
    float alpha = BramoUtilities::Decay(group->alpha, targetAlpha, kFadeRate, engine::Time::deltaTime());
    if (std::abs(alpha - targetAlpha) < 0.01f) alpha = targetAlpha;
    group->alpha = alpha;
    group->blocksRaycasts = alpha > kTouchableAlpha;
  }
  if (engine::ui::Button* b = button.Get()) b->interactable = IsActionAllowed();
}

engine::ui::RectTransform* InteractionCanvasController::rect() const {
  return GetComponent<engine::ui::RectTransform>();
}

void InteractionCanvasController::FollowAnchor() {
  const engine::Transform* anchor = anchor_.Get();
  if (!anchor) return;
  engine::ui::CanvasGroup* group = canvas.Get();
  if (!isShown && group && group->alpha <= 0) return;
  // Where the point cannot be placed (behind the camera), the prompt keeps its last place.
  if (engine::ui::RectTransform* r = rect()) PlaceOverWorldPoint(*r, anchor->position() + followOffset);
}

}  // namespace game
