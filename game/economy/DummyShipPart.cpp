/*
 * Hides a mesh until its part is bought, then grows it in, or shows it at once when found bought.
 */
#include "game/economy/DummyShipPart.h"

#include "engine/tween/TweenShortcuts.h"

namespace game {

void DummyShipPart::Awake() {
  BaseShipPart::Awake();
  if (engine::Transform* m = mesh.Get()) m->gameObject().SetActive(false);
}

void DummyShipPart::PartEnabled() {
  engine::Transform* m = mesh.Get();
  if (!m) return;
  // Read before the scale is zeroed, or the tween would have no size to grow to.
  const engine::Vec3 full = m->localScale();
  m->SetLocalScale(engine::Vec3(0));
  m->gameObject().SetActive(true);
  meshTween_.Kill();
  meshTween_ = engine::tween::Scale(*m, full, kPopDuration);
}

void DummyShipPart::PartLoaded() {
  if (engine::Transform* m = mesh.Get()) m->gameObject().SetActive(true);
}

}  // namespace game
