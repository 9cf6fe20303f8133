/*
 * Turns the captain's damage and death events into what the player sees. Start gathers the parts
 * on his object and subscribes; from then on a hit pulses the model, pushes the mover and sets the
 * time that Update reads for the health bar. A death starts a coroutine that switches movement and
 * melee off, waits through collapse and fade, then restores them at the spawn point. Mover, agent
 * and melee are tested at each use, so a missing one only skips its own step.
 */
#include "game/player/PlayerUnit.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/core/Role.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerController.h"
#include "game/player/ScreenFader.h"
#include "game/util/ContentBounds.h"

namespace game {

using engine::Vec3;

namespace {

// One shared object with the base class's do-nothing methods, so callers can pull triggers without
// testing for an animator.
CharacterAnimation& NoAnimation() {
  static CharacterAnimation none;
  return none;
}

// A hit from where the captain stands has no direction: it pushes nowhere.
Vec3 NormalizedOrZero(const Vec3& v) {
  const float length = glm::length(v);
  return length > 1e-6f ? v / length : Vec3(0);
}

}  // namespace

void CharacterAnimationLink::Find(const engine::GameObject& object) {
  animation_ = object.GetComponent<CharacterAnimation>();
  // CharacterAnimation is not itself a component, so the raw pointer cannot tell when its object
  // is gone. The cast finds the component behind it, whose ref can, and Get trusts the pointer
  // only while that ref holds.
  host_ = animation_ ? dynamic_cast<engine::Component*>(animation_) : nullptr;
  if (!host_) animation_ = nullptr;
}

CharacterAnimation& CharacterAnimationLink::Get() const {
  return host_ ? *animation_ : NoAnimation();
}

void PlayerUnit::FadeOutScreen(float duration) {
  if (ScreenFader* fader = Role<ScreenFader>::Get()) fader->FadeOutScreen(duration);
}

void PlayerUnit::FadeInScreen(float duration) {
  if (ScreenFader* fader = Role<ScreenFader>::Get()) fader->FadeInScreen(duration);
}

void PlayerUnit::Start() {
  animator.Find(gameObject());
  mover = GetComponent<AgentMover>();
  agent = GetComponent<engine::NavMeshAgent>();
  if (!meleeAttack) meleeAttack = FindMeleeAttack();
  std::vector<BramoMaterialOverrider*> found;
  gameObject().GetComponentsInChildren(found, true);
  overriders.assign(found.begin(), found.end());
  UnitDamagedEvent.Add(this, &PlayerUnit::OnDamaged);
  UnitDiedEvent.Add(this, &PlayerUnit::OnDied);
}

void PlayerUnit::Update() {
  SetHealthBarVisible(damageTimestamp > engine::Time::time());
}

void PlayerUnit::OnDamaged(BaseUnit&, float, Vec3 origin) {
  for (const engine::Ref<BramoMaterialOverrider>& ref : overriders)
    if (BramoMaterialOverrider* o = ref.Get(); o && o->gameObject().activeInHierarchy())
      o->TriggerPulse(kPulseCount, kPulseDelay);
  // At zero health the hit still flashes and shows the bar, but gives no push.
  if (currentHealth > 0) {
    if (AgentMover* m = mover.Get()) {
      const Vec3 at = transform().position();
      // Height is left out, so the push stays level. Standing (6, 0, 8) from the origin gives
      // direction (0.6, 0, 0.8), and a coefficient of 5 makes it (3, 0, 4).
      m->AddKnockbackForce(NormalizedOrZero({at.x - origin.x, 0, at.z - origin.z}) * knockbackCoeff);
    }
  }
  // A hit at 10 s keeps the bar up until 13 s; another at 11 s moves the end to 14 s rather than
  // adding to it.
  damageTimestamp = engine::Time::time() + kHealthBarSeconds;
}

void PlayerUnit::OnDied(BaseUnit&) {
  // A captain felled again before the last respawn faded in starts over from the collapse.
  RestartRoutine(death_, DeathRoutine());
}

engine::Routine PlayerUnit::DeathRoutine() {
  if (engine::NavMeshAgent* a = agent.Get()) a->updatePosition = false;
  if (AgentMover* m = mover.Get()) m->SetEnabled(false);
  if (engine::Component* melee = meleeAttack.Get()) melee->SetEnabled(false);
  if (PlayerController* controller = GetComponent<PlayerController>()) controller->StopJump();
  animator->TriggerDeathAnimation();

  co_await engine::WaitSeconds(kCollapseSeconds);
  FadeOutScreen(kFadeSeconds);
  // Outlasts the 0.5 s fade by 0.05 s, so the move to the spawn point happens behind a black
  // screen, about 2.55 s after the death.
  co_await engine::WaitSeconds(kBlackSeconds);

  if (engine::NavMeshAgent* a = agent.Get()) a->updatePosition = true;
  if (AgentMover* m = mover.Get()) m->SetEnabled(true);
  if (engine::Component* melee = meleeAttack.Get()) melee->SetEnabled(true);
  animator->ReturnToMovementAnimation();
  PlayerController* controller = GetComponent<PlayerController>();
  if (controller) {
    engine::NavMeshAgent* a = agent.Get();
    // Without a spawn point or an agent he stands up where he fell.
    if (const engine::Transform* spawn = controller->PlayerSpawnPoint(); spawn && a)
      a->Warp(spawn->position());
  }
  ResetState();
  if (controller) {
    controller->onPlunder = false;
    controller->BlockShipVisibility(false);
  }

  co_await engine::WaitSeconds(kRespawnHoldSeconds);
  FadeInScreen(kFadeSeconds);
}

void PlayerUnit::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "maxHealth", maxHealth, 0.0f, static_cast<float>(bounds::kMaxAmount));
  bounds::Rate(problems, "knockbackCoeff", knockbackCoeff);
}

}  // namespace game
