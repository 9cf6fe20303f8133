/*
 * Moves a deck cannon between loaded and empty: Shoot clears readyToShoot and Reload sets it
 * again. Opening the part registers it with CannonManager, and leaving, the captain's shot and
 * reloading then keep the manager's lists in step. A gunner's shot flies a ball that deals damage
 * and pays when it lands, while the captain's shot does both at once. The shoot prompt is shared,
 * so this code checks who holds it before hiding it, and LateUpdate keeps prompt and load sign in
 * line with the battle.
 */
#include "game/combat/CannonShipPart.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/combat/CannonManager.h"
#include "game/combat/CannonRotator.h"
#include "game/combat/CannonballController.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/DayOfPlay.h"
#include "game/core/GameManager.h"
#include "game/economy/ResourceManager.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ui/CameraManager.h"

namespace game {

namespace {

bool ShipBattling() {
  const PlayerShipManager* ship = PlayerShipManager::instance.Get();
  return ship && ship->IsBattling();
}

// Nothing fights while the level is off (before the first touch, after a sinking).
bool LevelActive() {
  const GameManager* game = GameManager::instance.Get();
  return !game || game->isLevelActive;
}

}  // namespace

void CannonShipPart::Fields(engine::FieldVisitor& v) {
  PartFields(v);
  v("cannonballPrefab", cannonballPrefab);
  v("shootPoint", shootPoint);
  v("cover", cover);
  v("front", front);
  v("ballDropPoint", ballDropPoint);
  v("usePoint", usePoint);
  v("shootEffect", shootEffect);
  v("loadSign", loadSign);
  v("readyToShoot", readyToShoot);
}

void CannonShipPart::Awake() {
  BaseShipPart::Awake();
  onLeft = transform().position().x < 0;
  rotator = gameObject().GetComponentInChildren<CannonRotator>(true);
  collisionSignaller = GetComponent<PlayerCollisionSignaller>();
  if (engine::Transform* sign = loadSign.Get()) {
    // The original scale is kept because each pulse is computed from it; scaling the current value
    // instead would compound from frame to frame.
    signScale_ = sign->localScale();
    sign->gameObject().SetActive(false);
  }
}

void CannonShipPart::Start() {
  BaseShipPart::Start();
  if (const ResourceManager* resources = ResourceManager::instance.Get())
    doubloonResource = resources->GetController(ResourceController::ResourceType::Doubloon);
  if (const InteractionCanvasManager* prompts = InteractionCanvasManager::instance.Get())
    interaction = prompts->GetInteraction(InteractionCanvasManager::InteractionType::Shoot);
  if (PlayerCollisionSignaller* signaller = collisionSignaller.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &CannonShipPart::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &CannonShipPart::OnPlayerExited);
  }
}

void CannonShipPart::PartEnabled() {
  // Only this path reports the opening; PartLoaded goes straight to Activate and sends no event.
  engine::Services::Publisher().Event("canon_ship_part_opened", CurrentDay());
  Activate();
}

void CannonShipPart::PartLoaded() {
  Activate();
}

void CannonShipPart::Activate() {
  // Without this guard a second call would subscribe Reload to the harbor event twice.
  if (activated_) return;
  activated_ = true;
  if (CannonManager* cannons = CannonManager::instance.Get()) cannons->AddUnmannedCannon(*this);
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get()) {
    // The ship is remembered so that OnDestroy unsubscribes from the very one subscribed to here.
    dockingShip_ = ship;
    ship->HarborEnteredEvent.Add(this, &CannonShipPart::Reload);
  }
}

void CannonShipPart::OnEnable() {
  // Switched on again after being switched off: free for the crew again.
  if (activated_ && !isOccupied)
    if (CannonManager* cannons = CannonManager::instance.Get()) cannons->AddUnmannedCannon(*this);
}

void CannonShipPart::OnDisable() {
  if (CannonManager* cannons = CannonManager::instance.Get()) cannons->RemoveUnmannedCannon(*this);
}

void CannonShipPart::OnDestroy() {
  if (PlayerShipManager* ship = dockingShip_.Get())
    ship->HarborEnteredEvent.Remove(this, &CannonShipPart::Reload);
  if (CannonManager* cannons = CannonManager::instance.Get()) cannons->RemoveEmptyCannon(*this);
}

// Static because a ball in flight may land, and still pay, after its cannon is gone.
void CannonShipPart::PayDoubloon() {
  const ResourceManager* resources = ResourceManager::instance.Get();
  if (ResourceController* doubloons =
          resources ? resources->GetController(ResourceController::ResourceType::Doubloon) : nullptr)
    doubloons->AddResource(1);
}

void CannonShipPart::Shoot(float damage, bool skipBall) {
  if (!readyToShoot || !LevelActive()) return;
  // A target that still exists is kept from shot to shot; a new one is requested only when there
  // is none.
  if (!skipBall && !enemyTarget) AcquireNewTarget();
  EnemyTarget* target = skipBall ? nullptr : enemyTarget.Get();
  // A gunner's ball needs something to fly at; without, the cannon keeps its ball.
  if (!skipBall && !target) return;
  // From here the shot is committed; each refusal above leaves the cannon loaded.
  readyToShoot = false;
  if (engine::Transform* lid = cover.Get()) {
    coverTween_.Kill();
    coverTween_ = engine::tween::LocalRotate(*lid, coverOpenRotation, 0.5f).SetEase(engine::Ease::OutBounce);
  }
  if (engine::Transform* barrel = front.Get()) {
    frontTween_.Kill();
    // The return move starts 0.15 s later, so the barrel is held by a reference that can be
    // checked then instead of a raw pointer. The front kicks to local x -0.65 and comes back to 0,
    // which therefore has to be its resting x.
    engine::Ref<engine::Transform> kicked(barrel);
    frontTween_ = engine::tween::LocalMoveX(*barrel, kRecoil, 0.15f)
                      .SetEase(engine::Ease::InBack)
                      .OnComplete([this, kicked] {
                        if (engine::Transform* b = kicked.Get())
                          frontTween_ =
                              engine::tween::LocalMoveX(*b, 0, 0.4f).SetEase(engine::Ease::OutBounce);
                      });
  }
  if (engine::ParticleSystem* flash = shootEffect.Get()) flash->Play(true);
  if (skipBall) {
    if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
      ship->DealDirectDamageToEnemyShip(damage);
    PayDoubloon();
  } else if (const CannonballController* prefab = cannonballPrefab.Get()) {
    const engine::Vec3 from = shootPoint ? shootPoint->position() : transform().position();
    // The ball's destination is the target's position at the moment of firing.
    const engine::Vec3 to = target->transform().position();
    // Target and cannon may both disappear while the ball flies. Without the target there is
    // neither damage nor pay; without the cannon both still happen and only the choice of a new
    // target is skipped.
    engine::Ref<EnemyTarget> aimed(target);
    engine::Ref<CannonShipPart> self(this);
    CannonballController::Fire(*prefab, from, to, [aimed, self, damage] {
      EnemyTarget* hit = aimed.Get();
      if (!hit) return;
      const bool broken = hit->TakeDamage(damage);
      PayDoubloon();
      // A broken target is replaced right away, so the body turns to the next one before the
      // following shot.
      if (CannonShipPart* cannon = self.Get(); cannon && broken) cannon->AcquireNewTarget();
    });
  }
  if (CameraManager* cameras = CameraManager::instance.Get()) cameras->Shake(kShakeForce);
}

void CannonShipPart::PlayerShoot() {
  MediumHaptic();
  Shoot(kPlayerDamage, true);
  // An empty cannon is listed for reloading here because Shoot does not do it; after a gunner's
  // shot it is listed when he leaves. A refused shot from a loaded cannon lists nothing, and a
  // repeated add is ignored.
  if (!readyToShoot)
    if (CannonManager* cannons = CannonManager::instance.Get()) cannons->AddEmptyCannon(*this);
}

void CannonShipPart::Reload() {
  // Docking calls this on loaded cannons too; returning early keeps their lids from replaying the
  // closing bounce.
  if (readyToShoot) return;
  readyToShoot = true;
  if (engine::Transform* lid = cover.Get()) {
    coverTween_.Kill();
    coverTween_ =
        engine::tween::LocalRotate(*lid, coverClosedRotation, 0.5f).SetEase(engine::Ease::OutBounce);
  }
  // A docking reload brings no carrier, so the cannon is taken off the list here or someone could
  // be sent to a full one.
  if (CannonManager* cannons = CannonManager::instance.Get()) cannons->RemoveEmptyCannon(*this);
}

void CannonShipPart::CannonPicked() {
  isOccupied = true;
}

void CannonShipPart::CannonLeft() {
  CannonManager* cannons = CannonManager::instance.Get();
  if (cannons) cannons->AddUnmannedCannon(*this);
  isOccupied = false;
  if (!readyToShoot && cannons) cannons->AddEmptyCannon(*this);
  // With no target the rotator eases the body back to its idle rotation.
  if (CannonRotator* r = rotator.Get()) r->target = nullptr;
}

void CannonShipPart::AcquireNewTarget() {
  ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  EnemyTargetController* targets = battle ? battle->enemyTargetController.Get() : nullptr;
  EnemyTarget* target = targets ? targets->RequestTarget() : nullptr;
  // Stored even when null: outside a battle, or with no target to be had, this clears the old aim
  // and the body turns back to idle.
  enemyTarget = target;
  if (CannonRotator* r = rotator.Get()) r->target = target ? &target->transform() : nullptr;
}

bool CannonShipPart::FacesBattle() const {
  const ShipBattleVoyage* battle = ShipBattleVoyage::Current();
  return battle && (onLeft == (battle->side == ShipBattleVoyage::Side::Left));
}

bool CannonShipPart::IsValidForPlayer() const {
  return ShipBattling() && !isOccupied && readyToShoot && isActive;
}

void CannonShipPart::OnPlayerEntered() {
  // Set before the checks, so a captain who arrives too early is remembered and LateUpdate can
  // offer the prompt later.
  captainInside_ = true;
  InteractionCanvasController* prompt = interaction.Get();
  if (!prompt || !ShipBattling() || !isActive || !FacesBattle()) return;
  prompt->Show(this, &CannonShipPart::PlayerShoot, &CannonShipPart::IsValidForPlayer, &transform());
}

void CannonShipPart::OnPlayerExited() {
  captainInside_ = false;
  if (InteractionCanvasController* prompt = interaction.Get(); prompt && isActive && prompt->lender() == this)
    prompt->Hide();
}

void CannonShipPart::LateUpdate() {
  const bool battling = ShipBattling();
  if (InteractionCanvasController* prompt = interaction.Get()) {
    // The battle is over (won or lost): its prompt goes with it, even while the captain still stands
    // here; one that begins while he stands here offers it without his stepping out and back in.
    if (!battling) {
      if (prompt->isShown && prompt->lender() == this) prompt->Hide();
    } else if (captainInside_ && !prompt->isShown) {
      OnPlayerEntered();
    }
  }
  engine::Transform* sign = loadSign.Get();
  if (!sign) return;
  const bool wanted = isActive && !readyToShoot && battling;
  // The active state is switched only when it changes, not on every frame.
  if (sign->gameObject().activeSelf() != wanted) sign->gameObject().SetActive(wanted);
  if (!wanted) return;
  // The factor swings between 0.8 and 1.2, about once a second (2 pi / 6 is roughly 1.05 s); a
  // sign of scale 2 moves between 1.6 and 2.4.
  const float pulse = 1 + 0.2f * std::sin(6 * engine::Time::time());
  sign->SetLocalScale(signScale_ * pulse);
}

}  // namespace game
