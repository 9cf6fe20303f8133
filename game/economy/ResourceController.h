// ResourceController: one on-screen resource counter (doubloons or trade goods): the count with its
// label and icon, an optional capacity, gains that fly to the icon before they count, and the count
// kept in the store through a throttled save.
#pragma once

#include <memory>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ThrottledSave.h"
#include "game/util/Pool.h"

namespace game {

class ResourceController : public engine::Component {
  ENGINE_COMPONENT(ResourceController)

 public:
  // The value names build the store keys and analytics names, so they are part of the save format.
  enum class ResourceType { Doubloon = 0, TradeGoods = 1 };

  static constexpr float kFlyDelay = 0.2f;
  static constexpr float kFlyDuration = 0.5f;
  static constexpr float kFlyingIconLifetime = 2.0f;
  static constexpr float kMaxPopupRise = 200.0f;
  static constexpr float kMaxPopupDuration = 1.0f;

  // Pop-up template shown when a gain would pass the capacity; inactive.
  engine::Ref<engine::ui::Graphic> maxImage;
  bool hasMax = false;
  int maximumCapacity = 0;
  ResourceType resourceType = ResourceType::Doubloon;
  engine::Ref<engine::ui::Text> resourceCountText;
  // The icon beside the count, and the template of the icons that fly to it.
  engine::Ref<engine::ui::RectTransform> resourceIcon;

  // (old count, new count) on every change.
  engine::Event<int, int> ResourceChangedEvent;

  engine::Ref<engine::Camera> mainCam;
  // The scene value is the count of a first launch.
  int resourceCount = 0;
  std::string saveName;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDisable() override;
  void OnDestroy() override;

  int GetResource() const { return resourceCount; }
  void SetResource(int count);
  // Positive amounts are reported as earned; then the count moves by `amount`.
  void ModifyResource(int amount);
  // A gain that first flies as a copy of the icon from `worldPos` on screen to the counter. With a
  // `foundKey`, the gain is a one-time find: the key is set to 1 in the same save as the raised count,
  // at once, so the store never holds the find without the gain or the gain without the find.
  void AddResource(int amount, const engine::Vec3& worldPos, std::string foundKey = {});
  void AddResource(int amount);
  // False, and nothing spent, when the count is below `amount` or `amount` is negative.
  bool SpendResource(int amount);
  // True when the capacity refuses the gain, or the count could not hold it; the refusal shows the
  // pop-up over the captain.
  bool MaxCheck(int amount);
  void AnimateIconAndText();
  void UpdateText();
  void SaveCurrency() { save_.MarkDirty(); }
  // Writes the count now, throttle or not; the frame's save takes it with whatever else was set.
  void PerformSave() { save_.WriteNow(); }

  // "n_" + the type's name + "_count".
  static std::string SaveNameFor(ResourceType type);

 private:
  engine::Camera* Cam();
  // The point of `world` on screen, in the box of `rt`'s parent; false when it is behind the camera
  // or `rt` is not on a screen canvas.
  bool ScreenAnchoredPosition(const engine::ui::RectTransform& rt, const engine::Vec3& world,
                              engine::Vec2& anchored);
  // Adds a gain that has arrived and stores the find it came from with it.
  void Receive(int amount, const std::string& foundKey);
  void WriteCount();

  ThrottledSave save_{[this] { WriteCount(); }};
  // Copies of the flying icon and of the refusal popup, made when the counter wakes: every pickup and
  // every refusal shows one. Null where the content's icon or popup is not poolable.
  std::unique_ptr<Pool> flyingIcons_;
  std::unique_ptr<Pool> popups_;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::ResourceController::ResourceType, "Doubloon", "TradeGoods");
