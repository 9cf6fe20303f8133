/*
 * Flies a coin along an arc with tweens and announces the landing. The coin must already be in
 * place and carry its amount when MoveToUpgradeArea is called, since the flight starts from its
 * current position.
 */
#include "game/economy/ResourceVisual.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/util/BramoUtilities.h"
#include "game/util/StandardPoolable.h"

namespace game {

namespace tween = engine::tween;

void ResourceVisual::MoveToUpgradeArea(engine::Transform* destination) {
  engine::Transform& t = transform();
  t.SetRotation(engine::Random::rotation());
  t.SetLocalScale(engine::Vec3(0));
  tween::Scale(t, 1.0f, kPopDuration);
  target = destination;
  startPos = t.position();
  // With no destination the coin arcs up and lands where it began, so the landing is still
  // reported.
  targetPos_ = destination ? destination->position() : startPos;
  tween::Virtual(
      0, 1, kFlightDuration,
      [this](float x) {
        if (engine::Transform* dest = target.Get()) targetPos_ = dest->position();
        transform().SetPosition(BramoUtilities::ParabolicLerp(startPos, targetPos_, kArcHeight, x));
      })
      .SetTarget(this)
      .OnComplete([this] {
        // Listeners are told before the release, while carriedAmount is still set.
        ResourceLandedEvent.Raise(this);
        StandardPoolable::Release(gameObject(), kLingerAfterLanding);
      });
  // The shrink ends at 0.35 + 0.05 = 0.4 seconds, exactly at landing.
  tween::Scale(t, 0.0f, kPopDuration).SetDelay(kShrinkDelay);
}

void ResourceVisual::OnReturnedToPool() {
  ResourceLandedEvent.Clear();
  carriedAmount = 0;
  target = nullptr;
  startPos = targetPos_ = engine::Vec3(0);
}

}  // namespace game
