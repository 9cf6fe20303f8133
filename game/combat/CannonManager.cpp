/*
 * Keeps the lists of free cannons, empty cannons and ball sources, and answers requests from them.
 * Cannons are listed through the Add and Remove calls, ball sources through two static events. A
 * requested cannon leaves its list, so two callers do not get the same one unless it is added
 * again in between; a requested ball source stays listed and can serve several callers.
 */
#include "game/combat/CannonManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/economy/BaseBallSource.h"

namespace game {

namespace {

template <class T>
bool Contains(const std::vector<engine::Ref<T>>& list, const T& item) {
  return std::any_of(list.begin(), list.end(), [&](const engine::Ref<T>& r) { return r.Get() == &item; });
}

// Erasing keeps the order of the remaining entries, which the tie-break between equally near ball
// sources depends on. An item that is not listed is ignored.
template <class T>
void RemoveFirst(std::vector<engine::Ref<T>>& list, const T& item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<T>& r) { return r.Get() == &item; });
  if (it != list.end()) list.erase(it);
}

// Takes a random live entry off the list; entries whose object is gone are dropped on the way.
template <class T>
T* PopRandomLive(std::vector<engine::Ref<T>>& list) {
  std::erase_if(list, [](const engine::Ref<T>& r) { return !r; });
  if (list.empty()) return nullptr;
  // The index must stay below the size, so this relies on Range excluding its upper bound: three
  // entries give 0, 1 or 2.
  const auto index = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())));
  T* picked = list[index].Get();
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return picked;
}

}  // namespace

void CannonManager::Awake() {
  MonoSingleton::Awake();
  // A stray manager returns before subscribing, so it does not collect sources alongside the real
  // one.
  if (IsStray()) return;
  BaseBallSource::SourceActivatedEvent.Add(this, &CannonManager::AddBallSource);
  BaseBallSource::SourceDeactivatedEvent.Add(this, &CannonManager::RemoveBallSource);
}

std::vector<engine::Ref<CannonShipPart>>& CannonManager::SideOf(const CannonShipPart& c) {
  // The side is worked out anew on each call, so a cannon must still be on the side where it was
  // added for its removal to find it. An x of exactly 0 goes to the left list.
  return c.transform().position().x > 0 ? rightUnmannedCannons : leftUnmannedCannons;
}

void CannonManager::AddUnmannedCannon(CannonShipPart& c) {
  auto& side = SideOf(c);
  if (!Contains(side, c)) side.emplace_back(&c);
}

void CannonManager::RemoveUnmannedCannon(CannonShipPart& c) {
  RemoveFirst(SideOf(c), c);
}

void CannonManager::AddEmptyCannon(CannonShipPart& c) {
  if (!Contains(emptyCannons, c)) emptyCannons.emplace_back(&c);
}

void CannonManager::RemoveEmptyCannon(CannonShipPart& c) {
  RemoveFirst(emptyCannons, c);
}

void CannonManager::AddBallSource(BaseBallSource& s) {
  if (!Contains(cannonballSources, s)) cannonballSources.emplace_back(&s);
}

void CannonManager::RemoveBallSource(BaseBallSource& s) {
  RemoveFirst(cannonballSources, s);
}

CannonShipPart* CannonManager::RequestUnmannedCannon() {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  if (!ship || !ship->IsBattling() || !battle) return nullptr;
  return PopRandomLive(battle->side == ShipBattleVoyage::Side::Right ? rightUnmannedCannons
                                                                     : leftUnmannedCannons);
}

CannonShipPart* CannonManager::RequestEmptyCannon() {
  return PopRandomLive(emptyCannons);
}

BaseBallSource* CannonManager::RequestBallSource(const engine::Vec3& position) {
  // The scratch list is rebuilt on every request, because a source may have run out of balls since
  // the last one.
  availableCannonballSources.clear();
  for (const engine::Ref<BaseBallSource>& ref : cannonballSources)
    if (BaseBallSource* source = ref.Get(); source && source->HasBalls())
      availableCannonballSources.push_back(source);
  BaseBallSource* best = nullptr;
  float bestD = 0;
  for (BaseBallSource* candidate : availableCannonballSources) {
    const engine::Vec3 d = candidate->transform().position() - position;
    // Squared distance is enough for comparing: 9 against 16 orders the same as 3 against 4,
    // without a square root.
    const float distance = glm::dot(d, d);
    if (!best || distance < bestD) {
      best = candidate;
      bestD = distance;
    }
  }
  return best;
}

}  // namespace game
