/*
 * Carries a collectable from waking to being gathered and reused. A trigger touch by the player
 * leads to Collect, which marks it collected, tells the listeners, pays the resource and hands the
 * object to the pool release. The flags isCollected and blockCollecting gate the touch, while
 * foundKey_ ties a named one to its stored flag, checked on waking.
 */
#include "game/economy/BaseCollectable.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/core/DayOfPlay.h"
#include "game/core/StoredNumber.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerController.h"
#include "game/ship/ShipController.h"
#include "game/util/ContentBounds.h"

namespace game {

void BaseCollectable::Fields(engine::FieldVisitor& v) {
  v("collectableType", collectableType);
  v("amount", amount);
  v("vacuum", vacuum);
  v("saveName", saveName);
}

void BaseCollectable::Awake() {
  // Taken before anything can change this copy's values after waking; OnReturnedToPool puts them
  // back.
  amountAtWake_ = amount;
  vacuumAtWake_ = vacuum;
  cldr = GetComponentInChildren<engine::Collider>(true);
  // Switched off before it woke (a copy made inactive): the collider it finds now stays off too.
  if (blockCollecting) ToggleCollecting(false);
  if (saveName.empty()) return;
  const ShipController* ship = GetComponentInParent<ShipController>(true);
  if (!ship)
    engine::LogWarning("BaseCollectable: '" + gameObject().Path() +
                       "' has a saveName but lies below no ship");
  // The ship type is part of the key, so the same saveName on two ship types gives two separate
  // finds. Changing either name orphans flags already saved.
  foundKey_ = std::string(ship ? engine::EnumName(ship->shipType) : "") + "_" + saveName + kCollectedSuffix;
  if (!LoadStoredFlag("BaseCollectable", foundKey_)) return;
  // Found on an earlier launch: it is not there any more.
  isCollected = true;
  // Hidden as well as destroyed, so it is out of play without waiting for the destruction.
  gameObject().SetActive(false);
  engine::Destroy(&gameObject());
}

void BaseCollectable::Start() {
  Resource();
}

ResourceController* BaseCollectable::Resource() {
  // The cached counter is used while it lives; otherwise it is looked up again, so a manager that
  // was not there at Start can still be found at collection time. The result may be null.
  if (ResourceController* r = resource.Get()) return r;
  const ResourceManager* manager = ResourceManager::instance.Get();
  resource = manager ? manager->GetController(collectableType) : nullptr;
  return resource.Get();
}

void BaseCollectable::ToggleCollecting(bool state) {
  blockCollecting = !state;
  if (engine::Collider* c = cldr.Get()) c->SetEnabled(state);
}

void BaseCollectable::OnTriggerEnter(engine::Collider& other) {
  if (blockCollecting || isCollected || !PlayerController::IsPlayer(other)) return;
  Collect();
}

void BaseCollectable::Collect() {
  // Set before the event and the payment, so another trigger contact during the shrink cannot pay
  // twice.
  isCollected = true;
  engine::Services::Publisher().Event(std::string(engine::EnumName(collectableType)) + kOpenedSuffix,
                                      CurrentDay());
  CollectedEvent.Raise(*this);
  if (ResourceController* r = Resource()) {
    // Reads amount after the event, so a listener's change counts. The key goes along with the
    // payment; it is empty for ordinary collectables.
    r->AddResource(amount, transform().position(), foundKey_);
  } else if (!foundKey_.empty()) {
    engine::Prefs::SetInt(foundKey_, 1);  // nothing to gain it into; found all the same
  }
  shrink_.Kill();
  shrink_ = engine::tween::Scale(transform(), 0.0f, kShrinkSeconds).SetEase(engine::Ease::OutCubic);
  // The release waits 1 second, which leaves the 0.25 second shrink time to finish.
  StandardPoolable::Release(gameObject(), kDestroyDelay);
}

void BaseCollectable::OnReturnedToPool() {
  // Listeners belong to one use of the copy; kept, they would also hear of the next one.
  CollectedEvent.Clear();
  isCollected = false;
  blockCollecting = false;
  amount = amountAtWake_;
  vacuum = vacuumAtWake_;
}

void BaseCollectable::ShowRandomModel(engine::Transform* cradle) {
  if (!cradle || cradle->childCount() == 0) return;
  const int k = engine::Random::Range(0, cradle->childCount());
  for (int i = 0; i < cradle->childCount(); ++i) cradle->GetChild(i)->gameObject().SetActive(i == k);
}

void BaseCollectable::LateUpdate() {
  if (!vacuum) return;
  const PlayerController* captain = PlayerController::instance.Get();
  if (!captain) return;
  const engine::Vec3 target = captain->transform().position() + engine::Vec3(0, kVacuumHeight, 0);
  const engine::Vec3 pos = transform().position();
  // The share of the remaining distance covered this frame: 0.02 seconds gives 0.12. Without the
  // upper limit, a frame of 0.5 seconds would give 3 and throw the object far past the captain.
  const float step = std::clamp(kVacuumRate * engine::Time::deltaTime(), 0.0f, 1.0f);
  transform().SetPosition(pos + (target - pos) * step);
}

void BaseCollectable::OnDestroy() {
  // The tween works on this object's transform, so it must not outlive it.
  shrink_.Kill();
}

void BaseCollectable::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Count(problems, "amount", amount, 0, bounds::kMaxAmount);
}

}  // namespace game
