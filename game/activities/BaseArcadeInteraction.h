// BaseArcadeInteraction: the common base of the timed activities at fixed spots on deck
// (fishing, cooking, the helm, the crow's nest, view points). A spot stays hidden until
// its upgrade area is bought, pops up when it opens, and shows a floor marker while the
// ship sails that pulses while the captain is busy there.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/activities/InteractionCanvasManager.h"

namespace engine {
class GameObject;
}

namespace game {

class InteractionCanvasController;
class ResourceController;
class TimedBout;

class BaseArcadeInteraction : public engine::Component {
  ENGINE_COMPONENT(BaseArcadeInteraction)

 public:
  static constexpr const char* kOpenedSuffix = "_opened";
  static constexpr float kOpenDuration = 0.5f;

  engine::Ref<engine::GameObject> hideCradle;  // everything of the spot that waits for it to open
  engine::Ref<engine::GameObject> square;      // the floor marker

  bool isActive = false;
  bool animateSquare = false;
  // The prompt of the spot's kind; subclasses look it up when first started.
  engine::Ref<InteractionCanvasController> interaction;
  // The counter the activity pays into, set by subclasses.
  engine::Ref<ResourceController> resourceController;
  // The area that guards the spot; none means the spot is open from the start.
  engine::Ref<engine::Component> upgradeArea;
  engine::Vec3 squareLocalScale{1, 1, 1};

  void Fields(engine::FieldVisitor& v) override;
  // Subclasses that override these call the base first.
  void Awake() override;
  // Listens for the captain's busy state being cancelled.
  void Start() override;
  void LateUpdate() override;

  // Opens the spot: shows the cradle and grows it from nothing over kOpenDuration.
  virtual void Activate();
  // The captain's busy state was cancelled: the marker stops pulsing.
  virtual void OnCancel();
  // The area's stored level as the stage comes up.
  void OnAreaLoaded(int level);
  // A level of the area bought now: reports the opening under the spot's own class name.
  void OnAreaUpgraded(int level);

  // Puts the spot behind an upgrade area: closed until `areaLoaded` or `areaUpgraded` carries a
  // level above 0. Called while the spot is created, before the area first starts; the spot
  // hears the area only while both live.
  void GuardWithArea(engine::Component& area, engine::Event<int>& areaLoaded,
                     engine::Event<int>& areaUpgraded);

 protected:
  // The ship is sailing a leg: the condition of the activities done under way.
  static bool IsShipVoyaging();
  // Takes the stage's prompt of that kind as this spot's.
  void TakePrompt(InteractionCanvasManager::InteractionType kind);
  // Hides the spot's prompt, unless another spot has borrowed it since.
  void HidePrompt();
  // Whether the captain's running bout at the spot goes on this frame: false, with the bout stopped
  // and the marker still, once he is gone. Off a leg it cancels his busy state; this frame still counts.
  bool BoutGoesOn(TimedBout& bout);

 private:
  // The marker's and the cradle's scales as the content set them, taken once.
  void TakeRestScales();

  bool restScalesTaken_ = false;
  engine::Vec3 cradleScale_{1, 1, 1};
  engine::TweenHandle openTween_;
};

}  // namespace game
