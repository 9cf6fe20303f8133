/*
 * Runs the short life of floating goods: a random model is shown, the goods rise, wait, sink and
 * are destroyed, unless Collect pays them out first. Start launches the rise as a tween and the
 * rest as a routine. Both endings destroy the object MapPart picks, not just this component.
 */
#include "game/economy/NestCollectibleGoods.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/core/Role.h"
#include "game/economy/BaseCollectable.h"
#include "game/economy/GoodsIncome.h"
#include "game/economy/ResourceManager.h"
#include "game/util/ContentBounds.h"

namespace game {

void NestCollectibleGoods::Fields(engine::FieldVisitor& v) {
  v("meshCradle", meshCradle);
  v("sinkVector", sinkVector);
  v("minSinkRate", minSinkRate);
  v("maxSinkRate", maxSinkRate);
}

void NestCollectibleGoods::Awake() {
  BaseCollectable::ShowRandomModel(meshCradle.Get());
}

void NestCollectibleGoods::Start() {
  tween = engine::tween::MoveY(transform(), transform().position().y + sinkVector, kRiseSeconds);
  StartRoutine(Sink());
  Resource();
}

ResourceController* NestCollectibleGoods::Resource() {
  // The counter is looked up again whenever the kept reference is empty, so goods that started
  // before a counter existed can still find one when tapped.
  if (ResourceController* r = resource.Get()) return r;
  const ResourceManager* manager = ResourceManager::instance.Get();
  resource = manager ? manager->GetController(ResourceController::ResourceType::TradeGoods) : nullptr;
  return resource.Get();
}

engine::Routine NestCollectibleGoods::Sink() {
  // The two rates serve as seconds of waiting. With the defaults of 2 to 4, the 0.5 second rise is
  // over before the sinking starts to write the position.
  co_await engine::WaitSeconds(engine::Random::Range(minSinkRate, maxSinkRate));
  float s = 0;
  while (s < sinkVector) {
    // s is the step taken in one frame, not the distance sunk. It grows by 3 a second, so with
    // sinkVector 1 the loop ends after about a third of a second.
    s += kSinkAcceleration * engine::Time::deltaTime();
    engine::Vec3 p = transform().localPosition();
    p.y -= s;
    transform().SetLocalPosition(p);
    co_await engine::NextFrame();
  }
  co_await engine::NextFrame();
  engine::Destroy(&MapPart());
}

void NestCollectibleGoods::Collect() {
  if (isCollected) return;
  PlayHandCollect();
  isCollected = true;
  const GoodsIncome* income = Role<GoodsIncome>::Get();
  ResourceController* goods = Resource();
  // Without an income role or a counter nothing is paid, yet the goods are still used up.
  if (income && goods) goods->AddResource(income->GoodsPerBarrel(), transform().position());
  engine::Destroy(&MapPart(), kCollectedDestroyDelay);
}

engine::GameObject& NestCollectibleGoods::MapPart() const {
  engine::Transform* parent = transform().parent();
  return parent ? parent->gameObject() : gameObject();
}

void NestCollectibleGoods::OnDestroy() {
  // Stops the rise if the goods are destroyed before its half second is over.
  tween.Kill();
}

void NestCollectibleGoods::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // The goods sink sinkVector at a rate drawn between the two: a rate of 0 would never get there.
  bounds::Range(problems, "sinkVector", sinkVector, 0.0f, 100.0f);
  bounds::Range(problems, "minSinkRate", minSinkRate, 0.001f, bounds::kMaxRate);
  bounds::Range(problems, "maxSinkRate", maxSinkRate, 0.001f, bounds::kMaxRate);
  if (minSinkRate > maxSinkRate) problems.push_back({"maxSinkRate", "must be at least minSinkRate"});
}

}  // namespace game
