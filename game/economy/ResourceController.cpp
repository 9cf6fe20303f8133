/*
 * Keeps one counter's number, its label and its stored copy in step. Gains and spends pass through
 * ModifyResource, which guards the range, and then SetResource, which updates the label, marks the
 * save dirty and raises the change event. A gain with a world position is checked for capacity
 * first, flies as an icon copy, and is counted only on landing, in Receive. Awake must run before
 * any of this, since it builds the store key and loads the count.
 */
#include "game/economy/ResourceController.h"

#include <limits>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicTweens.h"
#include "game/core/StoredNumber.h"
#include "game/player/PlayerController.h"
#include "game/ui/CameraManager.h"
#include "game/util/ContentBounds.h"
#include "game/util/StandardPoolable.h"

namespace game {

using engine::Ease;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;
namespace tween = engine::tween;
namespace ui = engine::ui;

void ResourceController::Fields(engine::FieldVisitor& v) {
  v("maxImage", maxImage);
  v("hasMax", hasMax);
  v("maximumCapacity", maximumCapacity);
  v("resourceType", resourceType);
  v("resourceCountText", resourceCountText);
  v("resourceIcon", resourceIcon);
  v("resourceCount", resourceCount);
}

std::string ResourceController::SaveNameFor(ResourceType type) {
  // The Doubloon counter, for example, is stored under "n_Doubloon_count". Renaming an enum value
  // would leave existing saved counts unread.
  return std::string("n_") + engine::EnumName(type) + "_count";
}

namespace {
constexpr int kIconCopies = 8;
constexpr int kPopupCopies = 2;
constexpr int kMaxCopies = 64;
}  // namespace

void ResourceController::Awake() {
  flyingIcons_ = Pool::Beside(resourceIcon.Get(), kIconCopies, kMaxCopies);
  popups_ = Pool::Beside(maxImage.Get(), kPopupCopies, kMaxCopies);
  // The key has to exist before the load below and before anything can mark the save dirty,
  // because WriteCount writes under it.
  saveName = SaveNameFor(resourceType);
  // A count is never below 0; one stored past what an int holds is held at the most it can.
  resourceCount =
      LoadStoredInt("ResourceController", saveName, resourceCount, 0, std::numeric_limits<int>::max());
  // On a first launch the scene's count is queued for storing, so later launches read it from the
  // store and not from the scene.
  if (!engine::Prefs::HasKey(saveName)) SaveCurrency();
  UpdateText();
}

void ResourceController::Start() {
  Cam();
}

engine::Camera* ResourceController::Cam() {
  // Prefers the camera manager's camera and falls back to the engine's main one. The lookup
  // repeats while the reference is empty, so a camera that appears after Start is still found.
  if (!mainCam) {
    CameraManager* cameras = CameraManager::instance.Get();
    mainCam = cameras && cameras->mainCam ? cameras->mainCam.Get() : engine::Camera::main();
  }
  return mainCam.Get();
}

void ResourceController::LateUpdate() {
  // This tick and the lifecycle calls below are only passed on. save_ decides when the count is
  // due and then calls WriteCount.
  save_.Tick();
}

void ResourceController::OnApplicationPause(bool paused) {
  save_.OnApplicationPause(paused);
}

void ResourceController::OnApplicationQuit() {
  save_.OnApplicationQuit();
}

void ResourceController::OnDisable() {
  save_.OnDisable();
}

void ResourceController::OnDestroy() {
  save_.OnDestroy();
}

void ResourceController::WriteCount() {
  engine::Prefs::SetInt(saveName, resourceCount);
}

void ResourceController::SetResource(int count) {
  const int old = resourceCount;
  // The count, label and dirty mark are all set before the event, so a listener that reads the
  // counter sees the new value. No range is checked here; ModifyResource does that before it
  // calls.
  resourceCount = count;
  UpdateText();
  SaveCurrency();
  ResourceChangedEvent.Raise(old, count);
}

void ResourceController::ModifyResource(int amount) {
  // Spending checks the count first, so only a caller that skipped the check gets here.
  ENGINE_ASSERT(amount >= 0 || resourceCount < 0 || resourceCount + amount >= 0,
                "a counter was spent below zero");
  // A gain checked at its start may land on a count that rose meanwhile: past an int it is refused.
  if (!IntSumFits(resourceCount, amount)) {
    engine::LogWarning("ResourceController: a gain of " + std::to_string(amount) + " on '" + saveName +
                       "' holding " + std::to_string(resourceCount) +
                       " would pass what it can count; refused");
    return;
  }
  // Only gains are reported, under a name such as "Doubloon_earned", and only after the refusal
  // above, so a refused gain is never counted as earned.
  if (amount > 0) {
    engine::Services::Publisher().Event(std::string(engine::EnumName(resourceType)) + "_earned", amount);
  }
  SetResource(resourceCount + amount);
}

void ResourceController::AddResource(int amount) {
  // This form counts at once, with no flying icon.
  if (MaxCheck(amount)) return;
  ModifyResource(amount);
  AnimateIconAndText();
}

// A negative amount would be a gain past the capacity check, so it is refused as well.
bool ResourceController::SpendResource(int amount) {
  // Since amount is not negative here, negating it below cannot overflow. Spending 0 succeeds and
  // still raises the change event, with equal old and new counts.
  if (amount < 0 || resourceCount < amount) return false;
  ModifyResource(-amount);
  AnimateIconAndText();
  return true;
}

bool ResourceController::ScreenAnchoredPosition(const ui::RectTransform& rt, const Vec3& world,
                                                Vec2& anchored) {
  engine::Camera* cam = Cam();
  if (!cam) return false;
  const Vec3 screen = cam->WorldToScreenPoint(world);
  // A point behind the camera would project to a mirrored place on screen, so it is turned down
  // before conversion.
  return screen.z > 0 && ui::RectTransformUtility::AnchoredPositionAt(rt, Vec2(screen), anchored);
}

bool ResourceController::MaxCheck(int amount) {
  // A gain the count cannot hold is refused like one past the capacity.
  const bool fits =
      IntSumFits(resourceCount, amount) && (!hasMax || maximumCapacity >= resourceCount + amount);
  // The capacity itself may be reached: with a maximum of 10 and a count of 8, a gain of 2 fits
  // and 3 is refused. From here on the gain is refused, and a missing template or component only
  // costs the pop-up.
  if (fits) return false;
  ui::Graphic* popupTemplate = maxImage.Get();
  if (!popupTemplate) return true;
  engine::GameObject* copy =
      Pool::CopyUnder(popups_.get(), popupTemplate->gameObject(), popupTemplate->transform().parent());
  auto* graphic = copy->GetComponent<ui::Graphic>();
  auto* rt = copy->GetComponent<ui::RectTransform>();
  if (!graphic || !rt) {
    StandardPoolable::Release(*copy);
    return true;
  }
  PlayerController* captain = PlayerController::instance.Get();
  Vec2 anchored;
  // The place is set before the rise starts, because the rise is relative: 200 units up from
  // wherever the copy stands.
  if (captain && ScreenAnchoredPosition(*rt, captain->transform().position(), anchored)) {
    rt->anchoredPosition = anchored;
  }
  tween::FloatTo(
      rt, [rt] { return rt->anchoredPosition.y; }, [rt](float y) { rt->anchoredPosition.y = y; },
      kMaxPopupRise, kMaxPopupDuration)
      .SetRelative();
  // The copy goes once it has faded out, so refusals do not pile up under the counter.
  engine::ui::FadeGraphic(*graphic, 0, kMaxPopupDuration).OnComplete([copy] {
    StandardPoolable::Release(*copy);
  });
  return true;
}

void ResourceController::Receive(int amount, const std::string& foundKey) {
  // The count is raised first, so the save forced below writes the new value together with the
  // find's key. Without a key the gain waits for the throttled save.
  ModifyResource(amount);
  if (foundKey.empty()) return;
  engine::Prefs::SetInt(foundKey, 1);
  PerformSave();
}

void ResourceController::AddResource(int amount, const Vec3& worldPos, std::string foundKey) {
  if (MaxCheck(amount)) {
    // Refused for capacity, the find is used up all the same and there is no gain to wait for.
    if (!foundKey.empty()) engine::Prefs::SetInt(foundKey, 1);
    return;
  }
  ui::RectTransform* icon = resourceIcon.Get();
  if (!icon) {
    // With no icon to fly, the gain counts immediately.
    Receive(amount, foundKey);
    return;
  }
  engine::GameObject* copy =
      Pool::CopyUnder(flyingIcons_.get(), icon->gameObject(), icon->transform().parent());
  auto* rt = copy->GetComponent<ui::RectTransform>();
  // Starting from the icon's own place covers a point behind the camera: the copy then stays at
  // the counter and the gain still arrives on time.
  Vec2 start = icon->anchoredPosition;
  ScreenAnchoredPosition(*rt, worldPos, start);
  rt->anchoredPosition = start;
  copy->transform().SetLocalScale(Vec3(0));

  // The counter may be gone before the icon lands, so the callback holds a reference it can test
  // instead of a bare this.
  const Ref<ResourceController> self(this);
  tween::Vec2To(
      rt, [rt] { return rt->anchoredPosition; }, [rt](const Vec2& p) { rt->anchoredPosition = p; },
      icon->anchoredPosition, kFlyDuration)
      .SetDelay(kFlyDelay)
      .SetEase(Ease::InOutCubic)
      .OnComplete([self, amount, key = std::move(foundKey)] {
        if (ResourceController* counter = self.Get()) {
          counter->Receive(amount, key);
          counter->AnimateIconAndText();
        }
      });
  tween::Scale(copy->transform(), 1.5f, 0.1f);
  // The shrink ends at 0.7 seconds, just as the flight does (0.2 delay plus 0.5). The copy is
  // released at 2 seconds, well after the tweens that write to it have finished.
  tween::Scale(copy->transform(), 0.0f, 0.1f).SetDelay(0.6f);
  StandardPoolable::Release(*copy, kFlyingIconLifetime);
}

void ResourceController::AnimateIconAndText() {
  if (ui::Text* label = resourceCountText.Get()) {
    // Gains can land in quick succession, so the running flash is stopped before a new one starts
    // from green.
    tween::KillTarget(label);
    label->color = engine::Color(0, 1, 0, 1);
    tween::ColorTo(
        label, [label] { return label->color; }, [label](const engine::Color& c) { label->color = c; },
        engine::Color::White(), 0.5f);
  }
  if (ui::RectTransform* icon = resourceIcon.Get()) {
    engine::Transform* t = &icon->transform();
    tween::KillTarget(t);
    // A pulse stopped halfway leaves the icon at an odd size, so it is put back to 1 before
    // shrinking to 0.55 and springing back.
    t->SetLocalScale(Vec3(1));
    tween::Scale(*t, 0.55f, 0.05f).SetEase(Ease::OutCubic).OnComplete([t] {
      tween::Scale(*t, 1.0f, 0.2f).SetEase(Ease::OutBack, 2.0f);
    });
  }
}

void ResourceController::UpdateText() {
  if (ui::Text* label = resourceCountText.Get()) label->text = std::to_string(resourceCount);
}

void ResourceController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Count(problems, "maximumCapacity", maximumCapacity, 0, bounds::kMaxAmount);
  bounds::Count(problems, "resourceCount", resourceCount, 0, bounds::kMaxAmount);
}

}  // namespace game
