/*
 * Works out from three planes which deck levels may be seen. The boarding plane says whether the
 * captain is aboard and is rebuilt when the active ship changes; the upper and lower planes are
 * refreshed each frame while he is aboard and changes are not blocked. Update raises an event only
 * when he crosses a limit, while the query methods test his current position directly and do not
 * look at the block flag.
 */
#include "game/ship/ShipVisibilityManager.h"

#include "engine/core/GameObject.h"
#include "game/player/PlayerController.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"

namespace game {

using engine::Vec3;

namespace {
constexpr Vec3 kWorldUp{0, 1, 0};
constexpr Vec3 kWorldLeft{-1, 0, 0};
}  // namespace

void ShipVisibilityManager::Awake() {
  Register();
  if (IsStray()) return;
  ResetLimitPlanes();
}

// The event reports only later changes, so the ship already active is taken over by hand here.
void ShipVisibilityManager::Start() {
  if (IsStray()) return;
  PlayerShipManager* ships = PlayerShipManager::instance.Get();
  if (ships) ships->ActiveShipChangedEvent.Add(this, &ShipVisibilityManager::OnActiveShipChanged);
  SetBoardingPlane(ships ? ships->activeShip.Get() : nullptr);
  if (PlayerController* captain = PlayerController::instance.Get())
    captain->ShipVisibilityBlockedEvent.Add(this, &ShipVisibilityManager::BlockVisibilityChanges);
}

void ShipVisibilityManager::OnDestroy() {
  if (IsStray()) return;
  if (PlayerShipManager* ships = PlayerShipManager::instance.Get())
    ships->ActiveShipChangedEvent.Remove(this, &ShipVisibilityManager::OnActiveShipChanged);
  if (PlayerController* captain = PlayerController::instance.Get())
    captain->ShipVisibilityBlockedEvent.Remove(this, &ShipVisibilityManager::BlockVisibilityChanges);
}

void ShipVisibilityManager::OnActiveShipChanged(ShipController& ship) {
  SetBoardingPlane(&ship);
}

void ShipVisibilityManager::SetBoardingPlane(const ShipController* ship) {
  const engine::Transform* limit = ship ? ship->boardingLimit.Get() : nullptr;
  // Without a boarding limit nobody is ever aboard, so nothing is hidden.
  const Vec3 through = limit ? limit->position() + kWorldLeft * kBoardingInset : Vec3(-1e9f, 0, 0);
  // The normal points to negative x, so aboard means a smaller x. A limit at x 10 puts the plane
  // at x 8: a captain at 7 is aboard, one at 9 is not yet.
  boardingPlane = Plane(kWorldLeft, through);
}

// A limit that is not set leaves its plane as it was, at first the one through the origin.
void ShipVisibilityManager::ResetLimitPlanes() {
  if (const engine::Transform* upper = upperLimit.Get()) upperPlane = Plane(kWorldUp, upper->position());
  if (const engine::Transform* lower = lowerLimit.Get()) lowerPlane = Plane(kWorldUp, lower->position());
}

const engine::Transform* ShipVisibilityManager::Player() const {
  if (const engine::Transform* set = player.Get()) return set;
  const PlayerController* captain = PlayerController::instance.Get();
  return captain ? &captain->transform() : nullptr;
}

Vec3 ShipVisibilityManager::PlayerPosition() const {
  const engine::Transform* captain = Player();
  return captain ? captain->position() : Vec3(0);
}

// Without a captain the answer is false, which makes both visibility queries answer true.
bool ShipVisibilityManager::IsPlayerBoarded() const {
  return Player() && boardingPlane.GetSide(PlayerPosition());
}

bool ShipVisibilityManager::IsVisible(VisibilityLimit limit) const {
  if (!IsPlayerBoarded()) return true;
  const Plane& plane = limit == VisibilityLimit::Lower ? lowerPlane : upperPlane;
  return plane.GetSide(PlayerPosition());
}

// With the upper plane at height 5 and the captain at 3, a point at 3.4 shows and one at 3.6 does
// not, the border being 3.5. A point at 6 is above the plane and stays hidden until he is above it
// too.
bool ShipVisibilityManager::IsDynamicVisible(const Vec3& pos) const {
  if (!IsPlayerBoarded()) return true;
  if (upperPlane.GetSide(pos)) return IsVisible(VisibilityLimit::Upper);
  return pos.y < PlayerPosition().y + kDynamicHeadroom;
}

ShipVisibilityManager::VisibilityLimit ShipVisibilityManager::GetLimit(const Vec3& pos) const {
  return upperPlane.GetSide(pos) ? VisibilityLimit::Upper : VisibilityLimit::Lower;
}

// Blocked or ashore, the stored sides stay as they are and no event is raised; a difference is
// noticed on the first frame that gets past this check.
void ShipVisibilityManager::Update() {
  if (block || !IsPlayerBoarded()) return;
  if (const PlayerShipManager* ships = PlayerShipManager::instance.Get())
    if (const ShipController* ship = ships->activeShip.Get()) {
      // A ship that lacks one of the limits leaves the transform used before in place.
      if (ship->upperVisbilityLimit) upperLimit = ship->upperVisbilityLimit;
      if (ship->lowerVisibilityLimit) lowerLimit = ship->lowerVisibilityLimit;
    }
  ResetLimitPlanes();
  const Vec3 at = PlayerPosition();
  // A captain exactly at the plane's height counts as below. The new side is stored before the
  // event goes out, so a listener that reads the field sees the value it was told.
  if (const bool above = upperPlane.GetSide(at); above != upperVisibility) {
    upperVisibility = above;
    UpperVisibilityChangedEvent.Raise(above);
  }
  if (const bool above = lowerPlane.GetSide(at); above != lowerVisibility) {
    lowerVisibility = above;
    LowerVisibilityChangedEvent.Raise(above);
  }
}

}  // namespace game
