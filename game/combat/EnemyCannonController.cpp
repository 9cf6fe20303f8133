/*
 * Runs one enemy cannon: its firing loop, its gunner figure and its broken and repaired states.
 * StartShooting begins ShootRoutine, which asks for a target, aims the rotator, calls Shoot, and
 * reloads before the next round. The EnemyTarget found below the cannon reports breaking and
 * repair through events, which stop the loop or start it afresh. Two flags steer this: interrupted
 * ends the present loop and is cleared by StartShooting, while stopped makes StartShooting refuse.
 */
#include "game/combat/EnemyCannonController.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/combat/BaseRepairTarget.h"
#include "game/combat/CannonRotator.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/CannonballController.h"
#include "game/combat/EnemyGunnerController.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/core/Role.h"
#include "game/ui/CameraManager.h"

namespace game {

using engine::Vec3;

namespace {
constexpr int kRightSide = 1;
}  // namespace

void EnemyCannonController::Fields(engine::FieldVisitor& v) {
  v("gunner", gunner);
  v("intactMesh", intactMesh);
  v("brokenMesh", brokenMesh);
  v("cannonballPrefab", cannonballPrefab);
  v("shootPoint", shootPoint);
  v("minCooldown", minCooldown);
  v("maxCooldown", maxCooldown);
  v("damage", damage);
  v("shootEffect", shootEffect);
  v("cover", cover);
  v("front", front);
}

void EnemyCannonController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // Written as a negated comparison so that NaN, which fails every ordering test, is reported too.
  if (!(minCooldown >= kMinCooldownFloor))
    problems.push_back({"minCooldown", "must be at least " + std::to_string(kMinCooldownFloor) + " s, got " +
                                           std::to_string(minCooldown)});
  if (!(maxCooldown >= minCooldown))
    problems.push_back({"maxCooldown", "must be at least minCooldown, got " + std::to_string(maxCooldown)});
  if (!(damage >= 0)) problems.push_back({"damage", "must not be negative, got " + std::to_string(damage)});
}

void EnemyCannonController::Awake() {
  rotator = GetComponentInChildren<CannonRotator>(true);
  selfTarget = GetComponentInChildren<EnemyTarget>(true);
  if (EnemyTarget* t = selfTarget.Get()) {
    t->BrokenEvent.Add(this, &EnemyCannonController::OnBroken);
    t->RepairEvent.Add(this, &EnemyCannonController::OnRepair);
  }
  if (EnemyGunnerController* g = gunner.Get()) {
    // The rest scale and, below, the front's rest x are saved before any animation changes them;
    // later tweens return to these values.
    gunnerScale_ = g->transform().localScale();
    g->gameObject().SetActive(false);
  }
  if (engine::Transform* f = front.Get()) frontRestX_ = f->localPosition().x;
  if (engine::GameObject* m = brokenMesh.Get()) m->SetActive(false);
}

void EnemyCannonController::OnDestroy() {
  // Unsubscribes so the target's events cannot call into a destroyed cannon.
  if (EnemyTarget* t = selfTarget.Get()) {
    t->BrokenEvent.Remove(this, &EnemyCannonController::OnBroken);
    t->RepairEvent.Remove(this, &EnemyCannonController::OnRepair);
  }
}

bool EnemyCannonController::OnSide(int side) const {
  const float x = transform().localPosition().x;
  // Side 1 is negative local x and any other side value means x of 0 or more: a cannon at x = -2
  // is on side 1, one at x = 0 is not.
  return side == kRightSide ? x < 0 : x >= 0;
}

void EnemyCannonController::StartShooting() {
  if (stopped) return;
  // Cleared before the routine starts, because the loop ends at its first check if the flag is
  // still set.
  interrupted = false;
  RestartRoutine(shootRoutine, ShootRoutine());
  ShowGunner();
}

void EnemyCannonController::ShowGunner() {
  EnemyGunnerController* g = gunner.Get();
  if (!g) return;
  engine::Transform& t = g->transform();
  // A scale tween still running would fight the new one. The scale goes to zero before the figure
  // is activated, so it grows in instead of appearing at full size.
  engine::tween::KillTarget(&t);
  t.SetLocalScale(Vec3(0));
  g->gameObject().SetActive(true);
  engine::tween::Scale(t, gunnerScale_, kGunnerScaleDuration);
}

BaseRepairTarget* EnemyCannonController::RequestTarget() {
  // A registered EnemyFireTargets role takes precedence over the player's ship, here and in
  // CanHit, so target and hit decision come from the same source.
  if (EnemyFireTargets* range = Role<EnemyFireTargets>::Get()) return range->RequestIntactTargetForShooting();
  PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
  return health ? health->RequestIntactTargetForShooting() : nullptr;
}

bool EnemyCannonController::CanHit() {
  if (const EnemyFireTargets* range = Role<EnemyFireTargets>::Get()) return range->CanHit();
  const PlayerShipHealthManager* health = PlayerShipHealthManager::instance.Get();
  // With neither source this answers true, but RequestTarget then returns null and the loop ends
  // before a shot.
  return !health || health->CanHit();
}

engine::Routine EnemyCannonController::ShootRoutine() {
  // A random first wait keeps cannons started together from firing in step.
  co_await engine::WaitSeconds(engine::Random::Range(kFirstShotMin, kFirstShotMax));
  shootTarget = RequestTarget();
  while (true) {
    BaseRepairTarget* target = shootTarget.Get();
    // StopShooting does not stop the routine but sets the flag, so a loop in mid-wait may still
    // reload before it ends here.
    if (interrupted || !target) break;
    if (CannonRotator* r = rotator.Get()) r->target = &target->transform();
    const float cooldown = engine::Random::Range(minCooldown, maxCooldown);
    Shoot(*target, CanHit());
    co_await engine::WaitSeconds(kAimHold);
    // Asks again after the aim hold; with nothing left to shoot at, the loop ends without closing
    // the cover.
    shootTarget = RequestTarget();
    if (!shootTarget) break;
    // The aim hold is part of the cooldown. A cooldown of 4 s, with a shorter kAimHold, puts the
    // reload 4 s after the shot, and the next round follows after a further 4 * kReloadWaitShare
    // seconds.
    co_await engine::WaitSeconds(std::max(0.0f, cooldown - kAimHold));
    Reload();
    co_await engine::WaitSeconds(cooldown * kReloadWaitShare);
  }
  shootRoutine = {};
}

void EnemyCannonController::Shoot(BaseRepairTarget& target, bool hit) {
  if (engine::Transform* c = cover.Get())
    engine::tween::LocalRotate(*c, CannonShipPart::coverOpenRotation, kCoverDuration)
        .SetEase(engine::Ease::OutBounce);
  if (engine::Transform* f = front.Get()) {
    engine::tween::KillTarget(f);
    // Back to the saved x before the kick, so a recoil cut short does not shift the barrel a
    // little further with each shot.
    f->SetLocalPosition(Vec3(frontRestX_, f->localPosition().y, f->localPosition().z));
    engine::tween::LocalMoveX(*f, frontRestX_ - kRecoil, kRecoilDuration)
        .SetEase(engine::Ease::InBack)
        .OnComplete([f = engine::Ref<engine::Transform>(f), rest = frontRestX_] {
          if (engine::Transform* t = f.Get())
            engine::tween::LocalMoveX(*t, rest, kRecoverDuration).SetEase(engine::Ease::OutBounce);
        });
  }
  if (engine::ParticleSystem* fx = shootEffect.Get()) fx->Play(true);
  if (CameraManager* cams = CameraManager::instance.Get()) cams->Shake(kShakeForce);
  if (EnemyGunnerController* g = gunner.Get()) g->ShootCannon();
  // A shot that may not hit still shows the cover, recoil, effect, shake and gunner; it just sends
  // no ball and deals no damage.
  if (!hit) return;
  const CannonballController* prefab = cannonballPrefab.Get();
  const engine::Transform* muzzle = shootPoint.Get();
  if (!prefab) return;
  const Vec3 from = muzzle ? muzzle->position() : transform().position();
  const Vec3 to = target.transform().position();
  // The callback holds the target and the damage as it was at firing, not the cannon, so a ball in
  // flight still lands its damage if this cannon breaks meanwhile.
  CannonballController::Fire(*prefab, from, to,
                             [spot = engine::Ref<BaseRepairTarget>(&target), dealt = damage] {
                               if (BaseRepairTarget* t = spot.Get()) t->TakeDamage(dealt);
                             });
}

void EnemyCannonController::Reload() {
  if (engine::Transform* c = cover.Get())
    engine::tween::LocalRotate(*c, CannonShipPart::coverClosedRotation, kCoverDuration)
        .SetEase(engine::Ease::OutBounce);
}

void EnemyCannonController::OnBroken() {
  StopRoutine(shootRoutine);
  if (engine::GameObject* m = intactMesh.Get()) m->SetActive(false);
  if (engine::GameObject* m = brokenMesh.Get()) m->SetActive(true);
  interrupted = true;
  if (CannonRotator* r = rotator.Get()) r->target = nullptr;
  EnemyGunnerController* g = gunner.Get();
  if (!g) return;
  // A copy plays the death while the original is merely hidden, ready to return on repair. It must
  // be copied before it is deactivated below, and a gunner already hidden leaves no body.
  if (g->gameObject().activeSelf()) {
    engine::GameObject* copy = engine::Instantiate(g->gameObject(), g->transform().parent());
    if (EnemyGunnerController* dying = copy->GetComponent<EnemyGunnerController>())
      dying->Die(g->transform().position());
  }
  engine::tween::KillTarget(&g->transform());
  g->gameObject().SetActive(false);
}

void EnemyCannonController::OnRepair() {
  if (engine::GameObject* m = intactMesh.Get()) m->SetActive(true);
  if (engine::GameObject* m = brokenMesh.Get()) m->SetActive(false);
  // A cannon stopped for good (her fight is over) stays unmanned.
  if (!stopped) StartShooting();
}

void EnemyCannonController::StopShooting() {
  stopped = true;
  interrupted = true;
  if (CannonRotator* r = rotator.Get()) r->target = nullptr;
  EnemyGunnerController* g = gunner.Get();
  // A gunner hidden by OnBroken needs no shrinking; a visible one is deactivated when its tween
  // completes.
  if (!g || !g->gameObject().activeSelf()) return;
  engine::Transform& t = g->transform();
  engine::tween::KillTarget(&t);
  engine::tween::Scale(t, 0.0f, kGunnerScaleDuration)
      .OnComplete([figure = engine::Ref<engine::GameObject>(&g->gameObject())] {
        if (engine::GameObject* o = figure.Get()) o->SetActive(false);
      });
}

}  // namespace game
