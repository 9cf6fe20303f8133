/*
 * Runs a buried treasure from the dig prompt to the coins on the ground. Entering the cross's area
 * lends it the Dig prompt, and a tap holds the captain still while he digs. The dig ends in
 * OnDigComplete, or in ReleaseCaptain alone if he is hurt or gone or the cross is disabled, which
 * leaves the cross ready to be dug again. A finished dig plays ChestSpawnRoutine, which fixes the
 * claim and opens the panel, and the first claim, regular or rewarded, throws the coins. The state
 * moves from digging_ to chestSpawned to treasureTaken, and the last two are not cleared again
 * here.
 */
#include "game/activities/TreasureCrossController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/core/DayOfPlay.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerUnit.h"
#include "game/ui/CanvasVisibilityController.h"
#include "game/ui/WorldPointFollower.h"
#include "game/upgrades/RewardedButton.h"
#include "game/util/ContentBounds.h"
#include "game/util/Pool.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

namespace game {

using engine::Vec3;
namespace tween = engine::tween;

namespace {
constexpr const char* kDigTimer = "Dig";
}  // namespace

void TreasureCrossController::Fields(engine::FieldVisitor& v) {
  v("regularText", regularText);
  v("rewardedText", rewardedText);
  v("regularClaimButton", regularClaimButton);
  v("canvasOffset", canvasOffset);
  v("canvasCradle", canvasCradle);
  v("canvasVisibility", canvasVisibility);
  v("panelHolder", panelHolder);
  v("rewardedMultiplier", rewardedMultiplier);
  v("coinSpawnPoint", coinSpawnPoint);
  v("doubloonPrefab", doubloonPrefab);
  v("chest", chest);
  v("hole", hole);
  v("cross", cross);
  v("chestLid", chestLid);
  v("sparkleExplosion", sparkleExplosion);
  v("dustEffect", dustEffect);
}

void TreasureCrossController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // A multiplier below 1 gets its own message; from 1 upwards the general range check takes over,
  // so one bad value is not reported twice.
  if (rewardedMultiplier < 1)
    problems.push_back({"rewardedMultiplier", "the rewarded claim cannot pay less than the regular one"});
  else
    bounds::Count(problems, "rewardedMultiplier", rewardedMultiplier, 1, kMaxRewardedMultiplier);
}

// Each limit belongs to the lower step: day 5 still pays 125, day 6 pays 200, day 15 pays 450 and
// day 16 onwards pays 650. Zero or a negative day falls into the first step.
int TreasureCrossController::RegularClaimForDay(int day) {
  if (day <= 5) return 125;
  if (day <= 10) return 200;
  if (day <= 15) return 450;
  return 650;
}

void TreasureCrossController::Awake() {
  playerCollision = GetComponent<PlayerCollisionSignaller>();
  if (PlayerCollisionSignaller* signaller = playerCollision.Get()) {
    signaller->PlayerEnteredEvent.Add(this, &TreasureCrossController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Add(this, &TreasureCrossController::OnPlayerExited);
  }
  if (engine::ui::Button* claim = regularClaimButton.Get())
    claim->onClick.Add(this, &TreasureCrossController::OnTapRegularClaim);
  // Passing true includes switched-off children, so the button is found even while its panel is
  // hidden.
  rewardedButton = GetComponentInChildren<RewardedButton>(true);
  if (RewardedButton* rewarded = rewardedButton.Get())
    rewarded->RewardedResultEvent.Add(this, &TreasureCrossController::OnRewardedResult);
  // The panel floats over the cross, on the screen and clear of the captain, placed once the
  // cameras have moved; the panel's own follower is set from this cross.
  if (engine::ui::RectTransform* holder = panelHolder.Get()) {
    WorldPointFollower* follower = holder->GetComponent<WorldPointFollower>();
    if (!follower) follower = holder->gameObject().AddComponent<WorldPointFollower>();
    follower->target = &transform();
    follower->worldOffset = Vec3(0, canvasOffset, 0);
    follower->keepApart = false;
    follower->keepClearOfCaptain = true;
    follower->keepClearHeight = kCaptainClearHeight;
  }
}

// Puts the scene in its undug state whatever the content left switched on: cross visible, chest,
// hole and claim panel hidden. ChestSpawnRoutine later reverses all four.
void TreasureCrossController::Start() {
  if (engine::GameObject* g = chest.Get()) g->SetActive(false);
  if (engine::GameObject* g = hole.Get()) g->SetActive(false);
  if (engine::GameObject* g = cross.Get()) g->SetActive(true);
  if (const InteractionCanvasManager* prompts = InteractionCanvasManager::instance.Get())
    interaction = prompts->GetInteraction(InteractionCanvasManager::InteractionType::Dig);
  if (engine::GameObject* panel = canvasCradle.Get()) panel->SetActive(false);
}

void TreasureCrossController::OnPlayerEntered() {
  // Once the chest is up there is nothing left to dig, so the prompt is not borrowed again.
  if (chestSpawned) return;
  if (InteractionCanvasController* prompt = interaction.Get())
    prompt->Show(this, &TreasureCrossController::OnTapInteraction, &TreasureCrossController::IsValid,
                 &transform());
}

void TreasureCrossController::OnPlayerExited() {
  HidePrompt();
}

// Only the prompt lent to this cross: another spot may have taken it since.
void TreasureCrossController::HidePrompt() {
  InteractionCanvasController* prompt = interaction.Get();
  // lender() is null for a hidden prompt or a lender that is gone, so in those cases nothing is
  // hidden either.
  if (prompt && prompt->lender() == this) prompt->Hide();
}

// Asked by the prompt every frame and again on the tap. It turns false while a dig runs, so the
// prompt stays on screen during the dig but cannot be tapped. A captain without a mover counts as
// standing still.
bool TreasureCrossController::IsValid() const {
  if (chestSpawned || digging_) return false;
  const PlayerController* captain = PlayerController::instance.Get();
  if (!captain) return false;
  const PlayerUnit* unit = captain->unit.Get();
  const AgentMover* mover = captain->mover.Get();
  return unit && unit->IsValidTarget() && !(mover && mover->IsMoving());
}

void TreasureCrossController::OnTapInteraction() {
  // IsValid covers the first two conditions for taps through the prompt; they are repeated here
  // because a second start would add the listeners twice.
  if (chestSpawned || digging_ || !isActiveAndEnabled()) return;
  PlayerController* captain = PlayerController::instance.Get();
  if (!captain) return;
  digging_ = true;
  // The captain and his unit are remembered, so ReleaseCaptain frees the very ones held here even
  // if the current captain has changed by then.
  digger_ = captain;
  diggerUnit_ = captain->unit;
  // Both the mover and the navigation agent are switched off, since either could carry the captain
  // away from the cross mid-dig. ReleaseCaptain must switch both back on.
  if (AgentMover* mover = captain->mover.Get()) mover->SetEnabled(false);
  if (engine::NavMeshAgent* agent = captain->agent.Get()) agent->SetEnabled(false);
  if (PlayerUnit* unit = diggerUnit_.Get())
    unit->UnitDamagedEvent.Add(this, &TreasureCrossController::OnCaptainDamaged);
  CharacterAnimation& animation = captain->characterAnimator.Get();
  // The end of the dig comes from the animation when it can signal it, otherwise from a timer of
  // kDigSeconds. This is wired up before the animation is triggered, so an early signal is not
  // missed.
  if (engine::Event<>* done = animation.DigCompleteEvent()) {
    done->Add(this, &TreasureCrossController::OnDigComplete);
  } else {
    Invoke(kDigTimer, kDigSeconds, [this] { OnDigComplete(); });
  }
  animation.TriggerDigAnimation();
}

// Any damage breaks off the dig. As chestSpawned is still false, the captain can start over, from
// the beginning.
void TreasureCrossController::OnCaptainDamaged(BaseUnit& /*unit*/, float /*damage*/, Vec3 /*origin*/) {
  ReleaseCaptain();
}

// Undoes everything OnTapInteraction set up. Every way out of a dig comes through here, and calls
// without a dig in progress do nothing, so callers need not check first.
void TreasureCrossController::ReleaseCaptain() {
  if (!digging_) return;
  // Cleared before anything else, so a call that comes back in from the steps below returns at
  // once.
  digging_ = false;
  CancelInvoke(kDigTimer);
  if (PlayerUnit* unit = diggerUnit_.Get())
    unit->UnitDamagedEvent.Remove(this, &TreasureCrossController::OnCaptainDamaged);
  diggerUnit_ = nullptr;
  PlayerController* captain = digger_.Get();
  digger_ = nullptr;
  // With the captain gone there is no animation, mover or agent to restore; the flag, timer and
  // damage listener have already been dealt with.
  if (!captain) return;
  CharacterAnimation& animation = captain->characterAnimator.Get();
  if (engine::Event<>* done = animation.DigCompleteEvent())
    done->Remove(this, &TreasureCrossController::OnDigComplete);
  if (AgentMover* mover = captain->mover.Get()) mover->SetEnabled(true);
  if (engine::NavMeshAgent* agent = captain->agent.Get()) {
    // The agent has to be enabled before it can be warped. The warp puts it where the captain
    // stands now, so it does not resume from an outdated place.
    agent->SetEnabled(true);
    agent->Warp(captain->transform().position());
  }
  animation.ReturnToMovementAnimation();
}

void TreasureCrossController::OnDigComplete() {
  // A signal or timer that arrives after the dig was broken off must not raise the chest. The same
  // test stops a second completion, because the first one clears digging_.
  if (!digging_) return;
  ReleaseCaptain();
  chestSpawned = true;
  HidePrompt();
  // The cross is finished with visitors: without these removals each later step into its area
  // would still call in here.
  if (PlayerCollisionSignaller* signaller = playerCollision.Get()) {
    signaller->PlayerEnteredEvent.Remove(this, &TreasureCrossController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Remove(this, &TreasureCrossController::OnPlayerExited);
  }
  StartRoutine(ChestSpawnRoutine());
}

void TreasureCrossController::PlayDust() {
  if (engine::ParticleSystem* dust = dustEffect.Get()) dust->Play();
}

// Lets a copy of the chest do the leap while the real one stays hidden at its resting place, then
// swaps the two after d seconds. The claim panel opens last, once its amounts are known.
engine::Routine TreasureCrossController::ChestSpawnRoutine() {
  PlayDust();
  if (engine::GameObject* g = cross.Get()) g->SetActive(false);
  if (engine::GameObject* g = hole.Get()) g->SetActive(true);

  constexpr float d = kChestRiseSeconds;
  engine::Ref<engine::GameObject> rising;
  if (const engine::GameObject* original = chest.Get()) {
    engine::GameObject* copy = engine::Instantiate(*original, original->transform().parent());
    engine::Transform& t = copy->transform();
    t.SetPosition(original->transform().position());
    t.SetRotation(engine::Quat(1, 0, 0, 0));
    // The original was switched off in Start and its copy starts out the same way, so it has to be
    // switched on.
    copy->SetActive(true);
    t.SetLocalScale(Vec3(0));
    // The copy grows to full size in the first quarter of d and each full turn also takes a
    // quarter, so four turns would fill d exactly. The turns are relative and add up, which keeps
    // the spin going in one direction.
    tween::Scale(t, 1.0f, d * 0.25f);
    tween::LocalRotate(t, Vec3(360, 0, 0), d * 0.25f, engine::RotateMode::FastBeyond360)
        .SetRelative()
        .SetEase(engine::Ease::Linear)
        .SetLoops(kChestSpins, engine::LoopType::Incremental);
    // The rise takes the first half of d and the fall, started when the rise completes, takes the
    // second. A weak handle is captured because the copy may be gone by then.
    const engine::Ref<engine::Transform> lifted(&t);
    tween::MoveY(t, kChestRiseHeight, d * 0.5f).SetRelative().OnComplete([lifted] {
      if (engine::Transform* back = lifted.Get())
        tween::LocalMoveY(*back, -kChestRiseHeight, d * 0.5f).SetRelative().SetEase(engine::Ease::InCubic);
    });
    rising = copy;
  }

  co_await engine::WaitSeconds(d);

  PlayDust();
  if (engine::GameObject* copy = rising.Get()) {
    copy->SetActive(false);
    engine::Destroy(copy, kCopyLingerSeconds);
  }
  if (engine::GameObject* g = chest.Get()) g->SetActive(true);
  // The amount is fixed once, here, so the label and the later payout agree even if the day
  // changes while the panel is open. On day 12 it is 450, and a multiplier of 3 would offer 1350.
  regularClaimCount = RegularClaimForDay(CurrentDay());
  if (engine::ui::Text* label = regularText.Get())
    label->text = "<br>" + std::to_string(regularClaimCount) + " <sprite=\"doubloon\">";
  // The rewarded button says what it would pay, not by how much it multiplies.
  if (engine::ui::Text* label = rewardedText.Get())
    label->text = "<br>" + std::to_string(regularClaimCount * rewardedMultiplier) + " <sprite=\"doubloon\">";
  if (engine::GameObject* panel = canvasCradle.Get()) panel->SetActive(true);
}

void TreasureCrossController::LateUpdate() {
  // A captain gone mid-dig has nobody left to hold; an animation gone mid-dig will never tell the
  // spade is out, so the dig times itself from here.
  if (digging_) {
    PlayerController* captain = digger_.Get();
    if (!captain) {
      ReleaseCaptain();
    } else if (!IsInvoking(kDigTimer) && !captain->characterAnimator->DigCompleteEvent()) {
      Invoke(kDigTimer, kDigSeconds, [this] { OnDigComplete(); });
    }
  }

  // After a claim the panel's fade is left alone, otherwise a captain standing near would bring
  // back the panel that SpawnTreasure has just hidden.
  if (treasureTaken) return;
  const engine::GameObject* panel = canvasCradle.Get();
  if (!panel || !panel->activeInHierarchy()) return;
  const Vec3 at = transform().position();
  if (CanvasVisibilityController* fade = canvasVisibility.Get()) {
    const PlayerController* captain = PlayerController::instance.Get();
    const bool near = captain && glm::length(captain->GetProjectedDir(at)) < kPanelShowDistance;
    if (near) {
      fade->Show();
    } else {
      fade->Hide();
    }
  }
}

void TreasureCrossController::OnTapRegularClaim() {
  if (chestSpawned) SpawnTreasure(regularClaimCount);
}

void TreasureCrossController::OnRewardedResult(engine::RewardedResult result) {
  // A rewarded result other than Finished pays nothing and leaves both claims open.
  if (result != engine::RewardedResult::Finished || !chestSpawned) return;
  SpawnTreasure(regularClaimCount * rewardedMultiplier);
}

void TreasureCrossController::SpawnTreasure(int amount) {
  // Both buttons lead here, so this lets the first claim win: tapping the regular one and then
  // finishing the rewarded one pays once.
  if (treasureTaken) return;
  if (CanvasVisibilityController* fade = canvasVisibility.Get()) fade->Hide();
  treasureTaken = true;
  if (engine::ParticleSystem* sparkle = sparkleExplosion.Get()) sparkle->Play();
  if (engine::Transform* lid = chestLid.Get())
    tween::LocalRotate(*lid, Vec3(0, 0, kLidOpenAngle), kLidOpenSeconds).SetEase(engine::Ease::OutBounce);

  const DoubloonController* prefab = doubloonPrefab.Get();
  // Also guards the division below against a divider of zero.
  if (!prefab || divider <= 0) return;
  // Each coin carries divider doubloons: a claim of 200 with a divider of 10 would throw 20 coins
  // worth 10 each.
  const int coins = amount / divider;
  const engine::Transform* spawn = coinSpawnPoint ? coinSpawnPoint.Get() : &transform();
  const Vec3 from = spawn->position();
  const Vec3 centre = transform().position();
  // Pooled coins when the stage pools them: a chest throws out many at once.
  Pool* pool = PoolingManager::PoolFor(prefab->gameObject());
  for (int i = 0; i < coins; ++i) {
    DoubloonController* coin = nullptr;
    // Without a pool, or when the pool hands out nothing, the coin is instantiated instead. Either
    // way it becomes a sibling of the cross, not its child, so it does not depend on the cross
    // staying active.
    if (StandardPoolable* pooled = pool ? pool->Request(from, engine::Quat(1, 0, 0, 0)) : nullptr) {
      coin = pooled->GetComponent<DoubloonController>();
      if (coin) coin->transform().SetParent(transform().parent());
    } else {
      coin = engine::Instantiate(*prefab, transform().parent());
    }
    if (!coin) continue;
    engine::Transform& t = coin->transform();
    // Position, rotation, active state and amount are set for both kinds of coin, as a pooled one
    // may still carry values from its last use.
    t.SetPosition(from);
    t.SetRotation(engine::Quat(1, 0, 0, 0));
    coin->gameObject().SetActive(true);
    coin->amount = divider;
    // Collecting stays off during the flight, so the captain cannot pick coins out of the air;
    // landing turns it on together with the vacuum.
    coin->ToggleCollecting(false);
    const engine::Vec2 scatter = engine::Random::insideUnitCircle() * kCoinScatterRadius;
    // The circle's y becomes the world's z, spreading the coins flat around the cross: a scatter
    // of (2, -1) lands 2 along x and -1 along z from its centre.
    const Vec3 landing = centre + Vec3(scatter.x, kCoinLandingHeight, scatter.y);
    const float seconds = engine::Random::Range(kCoinMinJumpSeconds, kCoinMaxJumpSeconds);
    const engine::Ref<DoubloonController> flying(coin);
    tween::Jump(t, landing, kCoinJumpPower, 1, seconds).SetEase(engine::Ease::Linear).OnComplete([flying] {
      if (DoubloonController* landed = flying.Get()) {
        landed->ToggleCollecting(true);
        landed->ToggleVacuum(true);
      }
    });
  }
}

// A cross switched off mid-dig must let the captain go, or his mover and agent would stay
// disabled.
void TreasureCrossController::OnDisable() {
  ReleaseCaptain();
  HidePrompt();
}

void TreasureCrossController::OnDestroy() {
  ReleaseCaptain();
  // Needed for a cross that was never dug out, since OnDigComplete has otherwise removed these two
  // already.
  if (PlayerCollisionSignaller* signaller = playerCollision.Get()) {
    signaller->PlayerEnteredEvent.Remove(this, &TreasureCrossController::OnPlayerEntered);
    signaller->PlayerExitedEvent.Remove(this, &TreasureCrossController::OnPlayerExited);
  }
  if (RewardedButton* rewarded = rewardedButton.Get())
    rewarded->RewardedResultEvent.Remove(this, &TreasureCrossController::OnRewardedResult);
}

}  // namespace game
