#include "game/economy/BaseShipPart.h"

#include "engine/core/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/economy/PartArea.h"

namespace game {

namespace {

// While a tree wakes its children are not active in the hierarchy yet: follow their own flags.
PartArea* FindArea(const engine::GameObject& g) {
  if (auto* area = g.GetComponent<PartArea>()) return area;
  for (const engine::Transform* child : g.transform().children())
    if (child->gameObject().activeSelf())
      if (PartArea* area = FindArea(child->gameObject())) return area;
  return nullptr;
}

}  // namespace

void BaseShipPart::Awake() {
  // The area's own Awake and Start come after this one, so its loaded level is heard.
  PartArea* area = nullptr;
  for (const engine::Transform* child : transform().children())
    if (child->gameObject().activeSelf() && (area = FindArea(child->gameObject()))) break;
  if (!area) return;
  upgradeArea = dynamic_cast<engine::Component*>(area);
  area->AreaLoaded().Add(this, &BaseShipPart::OnPartLoaded);
  area->AreaUpgraded().Add(this, &BaseShipPart::OnPartUpgraded);
  if (engine::Transform* cradle = meshCradle.Get()) cradle->gameObject().SetActive(false);
}

void BaseShipPart::Start() {
  if (!upgradeArea) OnPartLoaded(1);
}

void BaseShipPart::OnPartLoaded(int currentLevel) {
  if (currentLevel <= 0) {
    isActive = false;
    return;
  }
  if (isActive) return;
  isActive = true;
  if (engine::Transform* cradle = meshCradle.Get()) cradle->gameObject().SetActive(true);
  PartLoaded();
}

void BaseShipPart::OnPartUpgraded(int currentLevel) {
  if (currentLevel <= 0 || isActive) return;
  isActive = true;
  if (engine::Transform* cradle = meshCradle.Get()) {
    cradle->gameObject().SetActive(true);
    const engine::Vec3 full = cradle->localScale();
    cradle->SetLocalScale(engine::Vec3(0));
    popTween_.Kill();
    popTween_ = engine::tween::Scale(*cradle, full, kPopDuration).SetEase(engine::Ease::OutBack);
  }
  PartEnabled();
}

}  // namespace game
