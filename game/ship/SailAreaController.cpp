#include "game/ship/SailAreaController.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/core/GameManager.h"
#include "game/core/Role.h"
#include "game/core/StoredNumber.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/SailScreens.h"
#include "game/ship/VoyageManager.h"

namespace game {

using engine::Vec3;

namespace {
// Room for a full crew, so boarding's position checks allocate nothing.
constexpr size_t kCrewReserve = 64;
}  // namespace

void SailAreaController::Awake() {
  crewPositions_.reserve(kCrewReserve);
  if (engine::ui::Button* button = sailButton.Get()) button->onClick.Add(this, &SailAreaController::Sail);
  OfferSailButton(false);
  transform().SetLocalScale(Vec3(0));
  if (engine::BoxCollider* box = trigger.Get()) box->SetEnabled(false);
  ToggleTriggerEntry(false);
}

void SailAreaController::OnEnable() {
  ship_ = GetComponentInParent<PlayerShipManager>(true);
  if (PlayerShipManager* ship = ship_.Get()) {
    ship->HarborEnteredEvent.Add(this, &SailAreaController::Activate);
    ship->PlunderEnteredEvent.Add(this, &SailAreaController::Activate);
  }
}

void SailAreaController::OnDisable() {
  if (PlayerShipManager* ship = ship_.Get()) {
    ship->HarborEnteredEvent.Remove(this, &SailAreaController::Activate);
    ship->PlunderEnteredEvent.Remove(this, &SailAreaController::Activate);
  }
}

void SailAreaController::Start() {
  const PlayerShipManager* ship = ship_.Get();
  // The harbor event may have been raised before this pad subscribed, so a ship already moored is
  // caught here by its state.
  if (ship && ship->movementState == PlayerShipManager::ShipMovementState::IdleAtHarbor) Activate();
  if (engine::Event<>* victoryDone = VictoryPanelDoneEvent())
    victoryDone->Add(this, &SailAreaController::Activate);
}

void SailAreaController::Activate() {
  OfferSailButton(true);
  ToggleTriggerEntry(false);
  if (engine::BoxCollider* box = trigger.Get()) box->SetEnabled(false);
  engine::tween::KillTarget(&transform());
  transform().SetLocalScale(Vec3(0));
  engine::tween::Scale(transform(), 1.0f, kScaleDuration).SetDelay(kGrowDelay);
  // Hosted by the game manager, so a pad whose object is switched off still gets its trigger back.
  engine::Component* host = GameManager::instance.Get();
  if (!host) host = this;
  // The handle stops the last run whichever host it had: while the captain is aboard he stands in
  // the pad's box, so an unstopped run would poll on for the rest of the session.
  host->RestartRoutine(triggerEnabler_, TriggerEnablerRoutine(engine::Ref<SailAreaController>(this)));
}

engine::Routine SailAreaController::TriggerEnablerRoutine(engine::Ref<SailAreaController> pad) {
  // The pad may be destroyed while the game manager runs this: it is asked through its handle only.
  while (pad && pad->IsPlayerInside()) co_await engine::WaitSeconds(kPadPollInterval);
  if (!pad) co_return;
  // The pad can be destroyed during this extra frame too, which is why the handle is resolved
  // again after it.
  co_await engine::NextFrame();
  SailAreaController* self = pad.Get();
  if (!self) co_return;
  self->ToggleTriggerEntry(true);
  if (engine::BoxCollider* box = self->trigger.Get()) box->SetEnabled(true);
}

bool SailAreaController::IsPlayerInside() {
  const engine::BoxCollider* box = trigger.Get();
  if (!box) return false;
  const engine::Transform& t = box->transform();
  // The test takes its box from the trigger's transform, with half the local scale as half
  // extents, so it does not depend on the collider being enabled: a local scale of 4, 2, 4 tests
  // 2, 1, 2 to each side. Only the first n entries belong to this call; later ones may be left
  // from an earlier test.
  const int n = engine::Physics::OverlapBox(t.position(), t.localScale() * 0.5f, t.rotation(), overlaps);
  for (int i = 0; i < n; ++i)
    if (overlaps[static_cast<size_t>(i)] && PlayerController::IsPlayer(*overlaps[static_cast<size_t>(i)]))
      return true;
  return false;
}

void SailAreaController::Sail() {
  engine::tween::KillTarget(&transform());
  transform().SetLocalScale(Vec3(1));
  engine::tween::Scale(transform(), 0.0f, kScaleDuration);
  OfferSailButton(false);
  ToggleTriggerEntry(false);
  if (ReadStoredInt("SailAreaController", VoyageManager::voyageIndexKey).value_or(0) > 0)
    AdsManager::ShowInterstitial(false);
  PlayerShipManager* ship = ship_.Get();
  if (!ship) return;
  if (ship->movementState != PlayerShipManager::ShipMovementState::IdleAtHarbor) {
    ship->LeaveVoyageArea();
    return;
  }
  StartCrewBoarding();
  StartRoutine(BoardingRoutine());
}

engine::Event<>* SailAreaController::VictoryPanelDoneEvent() const {
  VictoryPanel* panel = Role<VictoryPanel>::Get();
  return panel ? &panel->PanelDone() : nullptr;
}

void SailAreaController::ToggleCrewImage(bool state) {
  if (CrewWaitImage* image = Role<CrewWaitImage>::Get()) image->ToggleCrewImage(state);
}

void SailAreaController::OfferSailButton(bool offered) {
  engine::ui::Button* button = sailButton.Get();
  if (!button) return;
  button->interactable = offered;
  // Withdrawn, the button is not shown at all: a voyage under way has nothing to sail on from.
  button->gameObject().SetActive(offered);
}

bool SailAreaController::AnyoneAshore(float lineX) {
  // Clearing keeps the reserved capacity, so the list is refilled at each poll without allocating
  // as long as the crew fits.
  crewPositions_.clear();
  GetCrewPositions(crewPositions_);
  for (const Vec3& p : crewPositions_)
    if (p.x > lineX) return true;
  return false;
}

engine::Routine SailAreaController::BoardingRoutine() {
  ToggleCrewImage(true);
  // Ship, limit and captain are looked up afresh on each pass, so a change during the wait is
  // picked up. Without a limit neither check can hold, and boarding ends at once.
  while (true) {
    const PlayerShipManager* ship = ship_.Get();
    const ShipController* active = ship ? ship->activeShip.Get() : nullptr;
    const engine::Transform* limit = active ? active->boardingLimit.Get() : nullptr;
    // The line's plane faces the world right: beyond it (greater x) is the quay.
    const float lineX = limit ? limit->position().x - kBoardingLineOffset : 0.0f;
    const PlayerController* captain = PlayerController::instance.Get();
    // With the limit at x 10 the line is at 8.5: a captain at 9 is still ashore, one at exactly
    // 8.5 is aboard. The crew is checked only after the captain has passed.
    if (limit && captain && captain->transform().position().x > lineX) {
      co_await engine::WaitSeconds(kBoardingPollInterval);
      continue;
    }
    if (limit && AnyoneAshore(lineX)) {
      co_await engine::WaitSeconds(kBoardingPollInterval);
      continue;
    }
    break;
  }
  ToggleCrewImage(false);
  EndCrewBoarding();
  if (PlayerShipManager* ship = ship_.Get()) ship->LeaveHarbor();
}

}  // namespace game
