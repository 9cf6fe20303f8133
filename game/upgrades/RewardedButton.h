// RewardedButton: the free-purchase button beside a panel button. A tap plays a rewarded
// advertisement and relays its result to whoever listens; once locked it stays locked.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/services/Services.h"
#include "engine/ui/draw/SpriteRegistry.h"

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui

namespace game {

class RewardedButton : public engine::Component {
  ENGINE_COMPONENT(RewardedButton)

 public:
  using RewardedCallback = std::function<void(engine::RewardedResult)>;
  // The value names are part of the content files that pick a button's lock.
  enum class LockType { Max = 0, Hidden = 1, Unavailable = 2 };

  static constexpr const char* rewardedTimeoutConfigKey = "_rewardedTimeout";
  static constexpr const char* kTappedEvent = "rw_ad_tapped";

  // Set by the content; the game does not read it.
  LockType lockType = LockType::Max;
  // The advertisement's result, raised once for each tap that reached the ad service.
  engine::Event<engine::RewardedResult> RewardedResultEvent;
  engine::ui::SpriteId activeSprite;
  engine::ui::SpriteId deactiveSprite;
  engine::ui::SpriteId maxSprite;
  engine::Ref<engine::ui::Image> panelImage;  // the image on the same object
  bool isLocked = false;
  engine::Ref<engine::ui::Button> button;  // the button on the same object

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  // Asks for a rewarded advertisement unless locked; its answer comes back through AfterRewarded,
  // at most once, and never after this button is gone.
  void OnTapButton();
  void AfterRewarded(engine::RewardedResult result);
  // Not interactable from now on; Max and Unavailable change the look, Hidden hides the object.
  void Lock(LockType type);

 protected:
  // Plays the advertisement through the ad manager; tests stand in for the ad service here.
  virtual void RequestRewarded(RewardedCallback callback);

 private:
  void TakeWidgets();
  bool listening_ = false;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::RewardedButton::LockType, "Max", "Hidden", "Unavailable");
