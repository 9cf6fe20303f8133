/*
 * Runs the shared life of a deck spot: closed or open, floor marker, borrowed prompt and timed
 * bout. Awake looks for an upgrade area on the object or below it; with one the spot stays closed
 * until the area reports a level above 0, without one it opens at once. Subclasses fetch their
 * prompt with TakePrompt and ask BoutGoesOn before they advance a bout. The captain's cancel event
 * comes back through the virtual OnCancel, where they end it.
 */
#include "game/activities/BaseArcadeInteraction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/core/DayOfPlay.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/PlayerShipManager.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "game/util/TimedBout.h"

namespace game {

void BaseArcadeInteraction::Fields(engine::FieldVisitor& v) {
  v("hideCradle", hideCradle);
  v("square", square);
}

// Both Awake and GuardWithArea call this, and whichever comes first does the reading. Reading
// again later could catch the cradle at zero or half grown from Activate, and that would become
// its full size. A missing marker or cradle keeps the scale (1, 1, 1).
void BaseArcadeInteraction::TakeRestScales() {
  if (restScalesTaken_) return;
  restScalesTaken_ = true;
  if (engine::GameObject* marker = square.Get()) squareLocalScale = marker->transform().localScale();
  if (engine::GameObject* cradle = hideCradle.Get()) cradleScale_ = cradle->transform().localScale();
}

namespace {

// While a tree wakes, its children are not active in the hierarchy yet: follow their own flags.
UpgradeAreaController* FindArea(const engine::GameObject& g) {
  if (auto* area = g.GetComponent<UpgradeAreaController>()) return area;
  // The search goes depth first and returns the first area met. A child switched off by its own
  // flag is skipped together with everything below it.
  for (const engine::Transform* child : g.transform().children())
    if (child->gameObject().activeSelf())
      if (UpgradeAreaController* area = FindArea(child->gameObject())) return area;
  return nullptr;
}

}  // namespace

void BaseArcadeInteraction::Awake() {
  TakeRestScales();
  // The area's own Awake and Start come after this one, so its loaded level is heard.
  if (!upgradeArea)
    if (UpgradeAreaController* area = FindArea(gameObject()))
      GuardWithArea(*area, area->AreaLoadedEvent, area->AreaUpgradedEvent);
  // The area may come from the search above or from a GuardWithArea call made before Awake; either
  // one keeps the spot closed here.
  if (!upgradeArea) Activate();
}

// OnCancel is virtual, so registering the base method still runs a subclass's override, which is
// how a cancel stops that subclass's bout.
void BaseArcadeInteraction::Start() {
  if (PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get())
    captain->CancelEvent.Add(this, &BaseArcadeInteraction::OnCancel);
}

void BaseArcadeInteraction::GuardWithArea(engine::Component& area, engine::Event<int>& areaLoaded,
                                          engine::Event<int>& areaUpgraded) {
  TakeRestScales();
  upgradeArea = &area;
  areaLoaded.Add(this, &BaseArcadeInteraction::OnAreaLoaded);
  areaUpgraded.Add(this, &BaseArcadeInteraction::OnAreaUpgraded);
  // Without an area at creation the spot opened at once; behind one it waits for the area.
  isActive = false;
  // The spot may already have begun to open. The tween is stopped before the scale is put back, or
  // it would go on writing its own values over it.
  openTween_.Kill();
  if (engine::GameObject* cradle = hideCradle.Get()) {
    cradle->transform().SetLocalScale(cradleScale_);
    cradle->SetActive(false);
  }
}

// The spot counts as open even when it has no cradle to show. Each call restarts the growth from
// zero, so buying a further level makes an open spot pop up again.
void BaseArcadeInteraction::Activate() {
  isActive = true;
  engine::GameObject* cradle = hideCradle.Get();
  if (!cradle) return;
  cradle->SetActive(true);
  openTween_.Kill();
  cradle->transform().SetLocalScale(engine::Vec3(0));
  openTween_ = engine::tween::Scale(cradle->transform(), cradleScale_, kOpenDuration);
}

void BaseArcadeInteraction::OnCancel() {
  animateSquare = false;
}

void BaseArcadeInteraction::OnAreaLoaded(int level) {
  if (level > 0) Activate();
}

// Unlike a loaded level, a bought one is reported, and this happens for each level above 0, not
// just the first. The event name joins the class name and the suffix, as in
// FishingController_opened.
void BaseArcadeInteraction::OnAreaUpgraded(int level) {
  if (level <= 0) return;
  const std::string className = TypeName();
  engine::Services::Publisher().Event(className + kOpenedSuffix, CurrentDay());
  engine::LogInfo(className);
  Activate();
}

void BaseArcadeInteraction::LateUpdate() {
  engine::GameObject* marker = square.Get();
  if (!marker) return;
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  marker->SetActive(ship && ship->movementState == PlayerShipManager::ShipMovementState::Voyaging);
  engine::Transform& t = marker->transform();
  if (animateSquare) {
    // The target width swings between 0.8 and 1.2 about every 2.1 seconds, while the height aims
    // at 1. Each frame covers a share of the remaining way: at 60 frames a second that is 2/60,
    // about 3 percent. The cap at 1 keeps a frame longer than half a second from overshooting.
    const float s = 1 + 0.2f * std::sin(3 * engine::Time::time());
    const float step = std::min(1.0f, 2 * engine::Time::deltaTime());
    t.SetLocalScale(engine::Lerp(t.localScale(), engine::Vec3(s, 1, s), step));
  } else {
    t.SetLocalScale(squareLocalScale);
  }
}

bool BaseArcadeInteraction::IsShipVoyaging() {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  return ship && ship->movementState == PlayerShipManager::ShipMovementState::Voyaging;
}

// Without a manager the prompt stays unset, so code that uses it has to test for null.
void BaseArcadeInteraction::TakePrompt(InteractionCanvasManager::InteractionType kind) {
  if (const InteractionCanvasManager* prompts = InteractionCanvasManager::instance.Get())
    interaction = prompts->GetInteraction(kind);
}

void BaseArcadeInteraction::HidePrompt() {
  if (InteractionCanvasController* prompt = interaction.Get(); prompt && prompt->lender() == this) prompt->Hide();
}

// With no captain there is nobody to cancel, so the bout and the marker are stopped directly. Call
// this only for a running bout: off a leg it cancels whatever the captain is busy with, even at
// another spot.
bool BaseArcadeInteraction::BoutGoesOn(TimedBout& bout) {
  PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  if (!captain) {
    bout.Stop();
    animateSquare = false;
    return false;
  }
  if (!IsShipVoyaging()) captain->CancelBehaviours();
  return true;
}

}  // namespace game
